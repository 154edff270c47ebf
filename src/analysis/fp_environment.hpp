// The floating-point environment every computation assumes.
#pragma once

namespace anglerot::analysis {

// x87 precision control at a 64-bit significand, x87 and SSE rounding to
// nearest, every exception masked, flags cleared, denormals kept. The
// environment is per thread: every run, every library call and every thread
// of the report sets it before it measures.
void set_fp_environment();

}  // namespace anglerot::analysis
