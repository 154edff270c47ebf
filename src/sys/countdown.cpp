// Test builds only. The state is process-wide by necessity (every call in the
// process counts), so it lives here alone, in atomics.
//
// Environment, read at the first call counted:
//   ANGLEROT_FAULT_CALL    a kind (open, read, ...) or "any"
//   ANGLEROT_FAULT_AT      N: the Nth call of that kind fails, once
//   ANGLEROT_FAULT_ERRNO   EIO, ENOSPC, EINTR, ENOMEM, EAGAIN, ENOENT, EACCES,
//                          EPERM, ESPIPE, EMFILE, ENOLCK, EINVAL (or a number)
//   ANGLEROT_FAULT_COUNTS  a file that gets one line per process at its end:
//                          "PID kind=count ..." for every kind
#include "sys/countdown.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "sys/exit.hpp"

namespace anglerot::sys {
namespace {

struct State {
    std::atomic<long> counted[call_kinds] = {};
    std::atomic<int> kind{call_kinds};
    std::atomic<long> left{0};
    std::atomic<int> error{EIO};
    std::atomic<bool> made{false};
    const char* counts_file = nullptr;
};

constinit State state;

int errno_named(const char* name) {
    static constexpr struct {
        const char* name;
        int number;
    } known[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR},   {"ENOMEM", ENOMEM},
                 {"EAGAIN", EAGAIN}, {"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EPERM", EPERM},
                 {"ESPIPE", ESPIPE}, {"EMFILE", EMFILE}, {"ENOLCK", ENOLCK}, {"EINVAL", EINVAL}};
    for (const auto& k : known)
        if (std::strcmp(k.name, name) == 0) return k.number;
    const int number = std::atoi(name);
    return number > 0 ? number : EIO;
}

int kind_named(const char* name) {
    for (int i = 0; i < call_kinds; ++i)
        if (std::strcmp(call_name(static_cast<Call>(i)), name) == 0) return i;
    return call_kinds;  // "any", or a name not known
}

void write_counts() { record_counts(); }

bool load_environment() {
    const char* kind = std::getenv("ANGLEROT_FAULT_CALL");
    const char* nth = std::getenv("ANGLEROT_FAULT_AT");
    const char* error = std::getenv("ANGLEROT_FAULT_ERRNO");
    state.counts_file = std::getenv("ANGLEROT_FAULT_COUNTS");
    if (state.counts_file != nullptr) std::atexit(write_counts);
    if (nth != nullptr && std::atol(nth) > 0) {
        state.kind = kind != nullptr ? kind_named(kind) : call_kinds;
        state.error = error != nullptr ? errno_named(error) : EIO;
        state.left = std::atol(nth);
    }
    return true;
}

void ensure_loaded() {
    [[maybe_unused]] static const bool loaded = load_environment();
}

}  // namespace

bool injected(Call kind) noexcept {
    ensure_loaded();
    const int i = static_cast<int>(kind);
    state.counted[i].fetch_add(1, std::memory_order_relaxed);
    const int target = state.kind.load(std::memory_order_relaxed);
    if (target != call_kinds && target != i) return false;
    long n = state.left.load(std::memory_order_relaxed);
    while (n > 0) {
        if (state.left.compare_exchange_weak(n, n - 1)) {
            if (n != 1) return false;
            state.made = true;
            errno = state.error.load();
            return true;
        }
    }
    return false;
}

void arm(Fault fault) noexcept {
    ensure_loaded();
    state.left = 0;
    state.made = false;
    state.kind = static_cast<int>(fault.kind);
    state.error = fault.error;
    state.left = fault.nth;
}

void disarm() noexcept { state.left = 0; }

bool fault_made() noexcept { return state.made; }

long calls_made(Call kind) noexcept { return state.counted[static_cast<int>(kind)].load(); }

void record_counts() noexcept {
    if (state.counts_file == nullptr) return;
    char line[2048];  // room for every kind's name and a 19-digit count
    char* at = line;
    char* const end = line + sizeof line;
    at = std::to_chars(at, end, static_cast<long>(getpid())).ptr;
    for (int i = 0; i < call_kinds; ++i) {
        const std::size_t length = std::strlen(call_name(static_cast<Call>(i)));
        *at++ = ' ';
        std::memcpy(at, call_name(static_cast<Call>(i)), length);
        at += length;
        *at++ = '=';
        at = std::to_chars(at, end, state.counted[i].load()).ptr;
    }
    *at++ = '\n';
    // Plain calls: the counts of the seam are not the seam's to count.
    const int fd = ::open(state.counts_file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t n = ::write(fd, line, static_cast<std::size_t>(at - line));
    ::close(fd);
}

}  // namespace anglerot::sys
