// The process itself: its signals, its children, what it may run on, its
// clock. As sys/calls.hpp.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "sys/calls.hpp"
#include "sys/fault.hpp"

namespace anglerot::sys {

// Signal handling and masks refuse only a signal that is not one (EINVAL):
// nothing to act on, so plain calls.
inline int sigaction(int sig, const struct sigaction* action, struct sigaction* old) {
    return ::sigaction(sig, action, old);
}
inline int sigprocmask(int how, const sigset_t* set, sigset_t* old) { return ::sigprocmask(how, set, old); }
using SignalHandler = void (*)(int);
inline SignalHandler signal(int sig, SignalHandler handler) { return ::signal(sig, handler); }
inline int signalfd(int fd, const sigset_t* set, int flags) {
    return detail::retried(Call::signalfd, -1, [&] { return ::signalfd(fd, set, flags); });
}
// The project kills only its own children, which it has not reaped yet, and
// asks with signal 0 whether a process is there: its refusal is an answer.
inline int kill(pid_t pid, int sig) { return ::kill(pid, sig); }

inline int prctl(int option, unsigned long value) {
    return detail::retried(Call::prctl, -1, [&] { return ::prctl(option, value, 0UL, 0UL, 0UL); });
}
// Closing what a child must not keep: there is nothing to do about a
// descriptor that stays but to go on (they are close-on-exec).
inline int close_range(unsigned first, unsigned last, int flags) { return ::close_range(first, last, flags); }

// These never fail.
inline pid_t getpid() { return ::getpid(); }
inline pid_t getppid() { return ::getppid(); }
inline uid_t geteuid() { return ::geteuid(); }
inline int clock_gettime(clockid_t clock, timespec* now) { return ::clock_gettime(clock, now); }

inline int sched_getaffinity(pid_t pid, std::size_t size, cpu_set_t* set) {
    return detail::retried(Call::affinity, -1, [&] { return ::sched_getaffinity(pid, size, set); });
}

}  // namespace anglerot::sys
