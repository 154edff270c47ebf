#include "text/real_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct RealCase {
    std::uint32_t bits;
    const char* text;
};

std::string format_bits(std::uint32_t bits) {
    char out[anglerot::text::real_text_capacity];
    const std::size_t length = anglerot::text::format_real(std::bit_cast<float>(bits), out);
    return std::string(out, length);
}

// Values given by their bit patterns so that no conversion stands between the
// test and the formatter.
constexpr RealCase cases[] = {
    // zeros and signs
    {0x00000000, "0."},
    {0x80000000, "-0."},
    {0x3F800000, "1."},
    {0xBF800000, "-1."},
    // plain form, fraction digits
    {0x3F000000, "0.5"},
    {0x3DCCCCCD, "0.1"},
    {0x3FDC040B, "1.7188734"},
    {0x3FDC040A, "1.7188733"},
    {0xBEDC0409, "-0.4297183"},
    {0x47F1205A, "123456.7"},
    // integral values below 10^7 end in a point
    {0x42C80000, "100."},
    {0x43340000, "180."},
    {0x4B18967F, "9999999."},
    // exponent form above 10^6 digits
    {0x4B189680, "1.E+7"},
    {0x4B3C614E, "1.2345678E+7"},
    {0x4CBEBC20, "1.E+8"},
    {0x51BA43B7, "1.E+11"},  // holds 99999997952: the digits lie above the value
    {0x7F7FFFFF, "3.4028235E+38"},
    // small magnitudes: leading zeros down to 10^-6, then exponent form
    {0x3A83126F, "0.001"},
    {0x358637BD, "0.000001"},
    {0x33D6BF95, "1.E-7"},
    {0x00000001, "1.E-45"},
    // exact ties in the last digit go to the larger magnitude
    {0x49800002, "1048576.3"},
    {0x49800006, "1048576.8"},
    {0xC9800002, "-1048576.3"},
    // not numbers: sign and payload of a NaN do not show
    {0x7FC00000, "NaN"},
    {0xFFC00000, "NaN"},
    {0x7F800001, "NaN"},
    {0x7F800000, "+Inf"},
    {0xFF800000, "-Inf"},
};

TEST(RealFormat, WritesEachCaseExactly) {
    for (const RealCase& c : cases) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(c.bits));
        SCOPED_TRACE(hex);
        EXPECT_EQ(format_bits(c.bits), c.text);
    }
}

}  // namespace
