// The fault tests arm the seam's countdown (sys/countdown.hpp) from inside.
// This program also sends operator new through it, as the allocation kind,
// so that the search's own containers can be refused as well.
#pragma once

#include "sys/countdown.hpp"

namespace anglerot::testing {

// The `nth` call of `kind` from now (1: the next) fails with `error`, once.
inline void refuse_call(sys::Call kind, long nth, int error) { sys::arm({kind, nth, error}); }

}  // namespace anglerot::testing
