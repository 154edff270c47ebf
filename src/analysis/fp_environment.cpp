#include "analysis/fp_environment.hpp"

#include <cfenv>
#include <cstdint>

namespace anglerot::analysis {

void set_fp_environment() {
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    // x87: all six exceptions masked (bits 0-5), precision control 11 (64-bit
    // significand), rounding control 00 (nearest). The reserved bit 6 stays set
    // as the hardware keeps it.
    std::uint16_t control = 0x037F;
    asm volatile("fnclex\n\tfldcw %0" : : "m"(control));
    // SSE: every exception masked, round to nearest, flags clear, and denormals
    // kept (no flush-to-zero, no denormals-are-zero).
    std::uint32_t mxcsr = 0x1F80;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#else
    std::fesetround(FE_TONEAREST);
#endif
}

}  // namespace anglerot::analysis
