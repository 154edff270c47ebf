// The project's own allocations: C memory that grows (the read buffer) and
// anonymous mappings (rasters, whole files), through the seam of sys/calls.hpp.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "sys/calls.hpp"

namespace anglerot::sys {

// Null with errno ENOMEM (or what a test build chose) when refused.
inline void* allocate(std::size_t size) {
    return detail::retried(Call::alloc, static_cast<void*>(nullptr), [&] { return std::malloc(size); });
}
inline void* reallocate(void* memory, std::size_t size) {
    return detail::retried(Call::alloc, static_cast<void*>(nullptr), [&] { return std::realloc(memory, size); });
}
inline void release(void* memory) { std::free(memory); }

// Fresh zeroed pages, readable and writable; MAP_FAILED when refused.
inline void* map_anonymous(std::size_t length) {
    return sys::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

}  // namespace anglerot::sys
