// Leaving a process at once, as _exit does (a forked child that must not run
// its parent's exit handlers).
#pragma once

#include <unistd.h>

namespace anglerot::sys {

#ifdef ANGLEROT_FAULTS
// Appends this process's counts of calls to ANGLEROT_FAULT_COUNTS, if set.
void record_counts() noexcept;
#else
inline void record_counts() noexcept {}
#endif

[[noreturn]] inline void leave(int status) noexcept {
    record_counts();
    _exit(status);
}

}  // namespace anglerot::sys
