#include "refusals.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace anglerot::testing {
namespace {

struct Countdown {
    std::atomic<long> left{0};
    std::atomic<bool> made{false};
};

Countdown countdowns[3];
Countdown& countdown(Refusable what) { return countdowns[static_cast<int>(what)]; }

}  // namespace

// True for the call that is to be refused.
bool refuse_now(Refusable what) {
    Countdown& c = countdown(what);
    long n = c.left.load(std::memory_order_relaxed);
    while (n > 0) {
        if (c.left.compare_exchange_weak(n, n - 1)) {
            if (n != 1) return false;
            c.made = true;
            return true;
        }
    }
    return false;
}

void refuse_call(Refusable what, long nth) {
    countdown(what).made = false;
    countdown(what).left = nth;
}

bool refusal_made(Refusable what) { return countdown(what).made; }

void disarm_all() {
    for (Countdown& c : countdowns) c.left = 0;
}

#if defined(__SANITIZE_ADDRESS__)
bool c_allocation_refusable() { return false; }
#else
bool c_allocation_refusable() { return true; }
#endif

}  // namespace anglerot::testing

using anglerot::testing::Refusable;
using anglerot::testing::refuse_now;

void* operator new(std::size_t size) {
    if (refuse_now(Refusable::allocation)) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size) {
    if (refuse_now(Refusable::c_allocation)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void* realloc(void* p, std::size_t size) {
    if (refuse_now(Refusable::c_allocation)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, size);
}
}
#endif

extern "C" ssize_t read(int fd, void* buffer, std::size_t size) {
    if (refuse_now(Refusable::read)) {
        errno = EIO;
        return -1;
    }
    return syscall(SYS_read, fd, buffer, size);
}
