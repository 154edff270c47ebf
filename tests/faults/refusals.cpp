#include "refusals.hpp"

#include <cstdlib>
#include <new>

// operator new throws std::bad_alloc when the seam refuses an allocation;
// errno is left alone, as the real one leaves it.
void* operator new(std::size_t size) {
    const int saved = errno;
    if (anglerot::sys::injected(anglerot::sys::Call::alloc)) {
        errno = saved;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
