#include "result/printed.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace anglerot::result {
namespace {

TEST(Printed, NumbersAreWholeFields) {
    EXPECT_EQ(Printed("-1.5040143").number(), -1.5040143);
    EXPECT_EQ(Printed("1.2E-3").number(), 1.2E-3);
    EXPECT_EQ(Printed("27").number(), 27.0);
    for (const char* bad : {"", "1.5x", " 1", "nan", "inf", "1e999"}) {
        EXPECT_FALSE(Printed(bad).number().has_value()) << bad;
        EXPECT_EQ(Printed(bad).text(), bad);
    }
}

// A row's number is read back from its digits (a resumed CSV, the wire, the
// report): the program's digits must give back the very single they were
// made from, or a row would change as it travels. Every 4093rd bit pattern,
// both signs, normals and subnormals alike.
TEST(Printed, TheProgramsDigitsGiveBackTheSameSingle) {
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4093) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (!std::isfinite(value)) continue;
        const Printed printed = Printed::real(value);
        const float back = std::strtof(printed.text().c_str(), nullptr);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value)) << printed.text();
        ASSERT_EQ(Printed::real(back), printed);
    }
}

TEST(Printed, NoneIsAnEmptyField) {
    EXPECT_TRUE(Printed::real(std::optional<float>()).empty());
    EXPECT_EQ(Printed::real(std::optional<float>(2.0f)), "2.");
    EXPECT_EQ(Printed::integer(-7), "-7");
}

}  // namespace
}  // namespace anglerot::result
