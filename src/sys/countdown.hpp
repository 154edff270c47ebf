// The countdown of test builds, driven from inside a test program; programs
// take theirs from the environment (see countdown.cpp).
#pragma once

#include "sys/fault.hpp"

namespace anglerot::sys {

// The one call to refuse: the `nth` counted of `kind`, with `error`.
struct Fault {
    Call kind = Call::count;  // Call::count: any kind
    long nth = 0;             // 0: none
    int error = EIO;
};

// From now on, the `nth` call counted (1: the next) fails with `error`, once.
void arm(Fault fault) noexcept;
void disarm() noexcept;
// Whether the armed failure has been made.
bool fault_made() noexcept;
// Calls of that kind counted since the process began.
long calls_made(Call kind) noexcept;

}  // namespace anglerot::sys
