// Leaving a process at once, as _exit does: a forked child must not run its
// parent's exit handlers, and every stop of the program has written out its
// output itself by then.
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
