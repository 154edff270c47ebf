// The numeric operations every computation shares: stores to single, the two
// conversions to integer, integer division and wrapping 32-bit arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace anglerot::analysis::arithmetic {

// What both conversions give for NaN, infinities and results beyond 32 bits.
inline constexpr std::int32_t invalid_integer = std::numeric_limits<std::int32_t>::min();

// The single precision pi and twice it (the doubling is exact).
inline constexpr float pi = 3.14159265358979323846f;
inline constexpr long double two_pi = 2.0L * static_cast<long double>(pi);

// Rounds an extended value to the nearest single, ties to even.
inline float store_single(long double value) { return static_cast<float>(value); }

// Drops the fraction of `value` toward zero. The range test comes first so that
// the conversion itself is always defined.
inline std::int32_t truncate(long double value) {
    if (!(value > -2147483649.0L && value < 2147483648.0L)) return invalid_integer;
    return static_cast<std::int32_t>(value);
}

// Nearest integer, halves away from zero. Adding the half in double is exact for
// every single below 2^31 in magnitude; beyond that the sum is out of range
// either way, so this equals the extended evaluation.
inline std::int32_t nearest(float value) {
    const double shifted = static_cast<double>(value) + std::copysign(0.5, static_cast<double>(value));
#if defined(__x86_64__)
    // The hardware conversion gives exactly -2147483648 for NaN and for
    // everything out of range, and the intrinsic is defined for every input.
    return _mm_cvttsd_si32(_mm_set_sd(shifted));
#else
    if (!(shifted > -2147483649.0 && shifted < 2147483648.0)) return invalid_integer;
    return static_cast<std::int32_t>(shifted);
#endif
}

// Quotient truncated toward zero; `divisor` is positive.
inline std::int32_t divide(std::int32_t dividend, std::int32_t divisor) { return dividend / divisor; }

inline std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace anglerot::analysis::arithmetic
