// The floating-point environment every computation assumes.
#pragma once

namespace anglerot::analysis {

// x87 precision control at a 64-bit significand, round to nearest, every
// exception masked, flags cleared. Called once at start-up.
void set_fp_environment();

}  // namespace anglerot::analysis
