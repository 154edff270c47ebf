// cosf and sinf eight at a time, giving the bits of the C library's own calls
// where that was checked for every single-precision input.
#pragma once

#include <cstddef>
#include <string_view>

namespace anglerot::analysis {

// Whether a C library of this version was checked input by input against
// vector_cos_sin (with its fused multiply-add build in use).
bool trig_checked_on(std::string_view libc_version);

// Whether vector_cos_sin may stand in for cosf and sinf here: a checked C
// library version, a processor on which the C library picks its fused
// multiply-add build and this code can run, and calls that agree with it on
// inputs where the library's other build differs.
bool vector_trig_usable();

// cosine[i] = cosf(theta[i]) and sine[i] = sinf(theta[i]) for i < count.
// Only to be called where the processor has AVX2 and FMA; it gives the C
// library's bits only where vector_trig_usable() says so.
void vector_cos_sin(const float* theta, std::size_t count, float* cosine, float* sine);

}  // namespace anglerot::analysis
