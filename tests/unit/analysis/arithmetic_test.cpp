/*
 * Pins the exact results of the helpers that turn extended floating-point values into integers and
 * singles, and of division and wrapping on 32-bit integers. The fixture sets the floating-point
 * environment before each of its tests, because the chains near the end depend on extended
 * precision and rounding to nearest. The closing x86-64 test goes the other way: it loads contrary
 * control words, calls set_fp_environment() and reads the registers back through three small
 * helpers.
 */
#include "analysis/arithmetic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "analysis/fp_environment.hpp"

namespace anglerot::analysis {
namespace {

using namespace arithmetic;

// Doubles as the answer for NaN, infinities and values out of range, so a caller cannot tell those
// from a genuine -2^31.
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

class Arithmetic : public ::testing::Test {
protected:
    void SetUp() override { set_fp_environment(); }
};

// 0.49999997 guards against adding 0.5 in single precision: that sum would round to 1.0 and give 1
// instead of 0.
TEST_F(Arithmetic, NearestIntegerGoesHalvesAwayFromZero) {
    struct Case {
        float value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {2.5f, 3},
        {-2.5f, -3},
        {1.5f, 2},
        {0.4999999701976776123046875f, 0},  // largest single below 0.5
        {-0.4999999701976776123046875f, 0},
        {0.5f, 1},
        {-0.5f, -1},
        {-0.0f, 0},
        {2.4999998f, 2},
        {-1.5f, -2},
        {2147483520.0f, 2147483520},  // largest single below 2^31
        {-2147483520.0f, -2147483520},
        {2147483648.0f, lowest},
        {-2147483648.0f, lowest},
        {4.0e9f, lowest},
        {-4.0e9f, lowest},
        {nan_f, lowest},
        {-nan_f, lowest},
        {inf_f, lowest},
        {-inf_f, lowest},
    };
    for (const Case& c : cases) EXPECT_EQ(nearest(c.value), c.expected) << c.value;
}

TEST_F(Arithmetic, TruncationDropsTheFractionOfTheExtendedValue) {
    struct Case {
        long double value;
        std::int32_t expected;
    };
    // The range applies once the fraction is gone: 2147483647.9 still fits as 2147483647, while
    // 2147483648.0 does not.
    const Case cases[] = {
        {2.9L, 2},
        {-2.9L, -2},
        {-0.5L, 0},
        // As a single this would already be 3.
        {2.99999999999L, 2},
        {-2.99999999999L, -2},
        {2147483647.9L, 2147483647},
        {2147483648.0L, lowest},
        {-2147483648.9L, -2147483647 - 1},
        {-2147483649.0L, lowest},
        {1.0e30L, lowest},
        {std::numeric_limits<long double>::quiet_NaN(), lowest},
        {std::numeric_limits<long double>::infinity(), lowest},
        {-std::numeric_limits<long double>::infinity(), lowest},
    };
    for (const Case& c : cases) EXPECT_EQ(truncate(c.value), c.expected) << static_cast<double>(c.value);
}

TEST_F(Arithmetic, IntegerDivisionTruncatesTowardZero) {
    EXPECT_EQ(divide(7, 2), 3);
    EXPECT_EQ(divide(-7, 2), -3);
    EXPECT_EQ(divide(-9, 10), 0);
    // The quotient is -357913941.33; rounding down would give -357913942.
    EXPECT_EQ(divide(lowest, 6), -357913941);
}

TEST_F(Arithmetic, IntegerArithmeticWraps) {
    // 5 x 2^29 is 2684354560; less 2^32 that is -1610612736, or -3 x 2^29.
    EXPECT_EQ(wrapping_mul(5, 1 << 29), -3 * (1 << 29));
    EXPECT_EQ(wrapping_mul(-1, lowest), lowest);
    EXPECT_EQ(wrapping_add(2147483647, 1), lowest);
    EXPECT_EQ(wrapping_sub(lowest, 1), 2147483647);
    EXPECT_EQ(wrapping_sub(0, lowest), lowest);
}

TEST_F(Arithmetic, ChainsRoundOnceToSingleAtTheirStore) {
    const float theta = 0.001f;
    const float angle = 0.03f;
    ASSERT_EQ(theta, 0.001000000047497451305389404296875f);
    ASSERT_EQ(angle, 0.02999999932944774627685546875f);

    EXPECT_EQ(store_single((two_pi - theta) + angle), 6.3121852874755859375f);
    // Rounding the difference to single before adding the angle moves the result up by 2^-21, one
    // step between singles in this range.
    const float rounded_early = store_single(two_pi - theta);
    EXPECT_EQ(store_single(static_cast<long double>(rounded_early) + angle), 6.312185764312744140625f);

    EXPECT_EQ(store_single(static_cast<long double>(angle) * 180.0L / static_cast<long double>(pi)),
              1.7188732624053955078125f);
}

TEST_F(Arithmetic, PiIsTheSingleNearestPi) {
    EXPECT_EQ(pi, 3.1415927410125732421875f);
    EXPECT_EQ(two_pi, 6.283185482025146484375L);
}

#if defined(__x86_64__)
std::uint16_t x87_control() {
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}
std::uint16_t x87_status() {
    std::uint16_t word;
    asm volatile("fnstsw %0" : "=m"(word));
    return word;
}
std::uint32_t sse_control() {
    std::uint32_t word;
    asm volatile("stmxcsr %0" : "=m"(word));
    return word;
}

TEST(FpEnvironment, RestoresExtendedPrecisionNearestAndMaskedExceptions) {
    // 53-bit precision, rounding toward zero, invalid unmasked; SSE rounding
    // up, flush-to-zero and a pending inexact flag.
    std::uint16_t x87 = 0x0E7E;
    asm volatile("fldcw %0" : : "m"(x87));
    std::uint32_t sse = 0xDFA0;
    asm volatile("ldmxcsr %0" : : "m"(sse));

    set_fp_environment();

    // The mask picks the rounding, precision and exception-mask fields; 0x033F means nearest, a
    // 64-bit significand and all six exceptions masked.
    EXPECT_EQ(x87_control() & 0x0F3F, 0x033F);
    EXPECT_EQ(x87_status() & 0x3F, 0);
    EXPECT_EQ(sse_control(), 0x1F80u);

    // Invalid operations quietly give NaN; a 64-bit significand shows in 1 + 2^-63.
    volatile long double zero = 0.0L;
    // volatile keeps the compiler from folding the division, so it runs under the restored control
    // word.
    EXPECT_TRUE(std::isnan(zero / zero));
    volatile long double tiny = 0x1p-63L;
    EXPECT_NE(1.0L + tiny, 1.0L);
    // 0 / 0 left the invalid flag set; this clears it again.
    set_fp_environment();
}
#endif

}  // namespace
}  // namespace anglerot::analysis
