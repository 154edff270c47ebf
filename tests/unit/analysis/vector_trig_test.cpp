#include "analysis/vector_trig.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "analysis/fp_environment.hpp"

namespace anglerot::analysis {
namespace {

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

float from_bits(std::uint32_t pattern) { return std::bit_cast<float>(pattern); }

class VectorTrig : public ::testing::Test {
protected:
    void SetUp() override {
        set_fp_environment();
        if (!vector_trig_usable()) GTEST_SKIP() << "the vector path is not used on this machine";
    }

    // Every value through vector_cos_sin against the library's own two calls.
    static void expect_library_bits(const std::vector<float>& theta) {
        std::vector<float> cosine(theta.size());
        std::vector<float> sine(theta.size());
        vector_cos_sin(theta.data(), theta.size(), cosine.data(), sine.data());
        for (std::size_t k = 0; k < theta.size(); ++k) {
            float argument = theta[k];
            const float c = cosf(argument);
            asm("" : "+x"(argument));
            const float s = sinf(argument);
            EXPECT_EQ(bits(cosine[k]), bits(c)) << "cosf of " << std::hexfloat << argument;
            EXPECT_EQ(bits(sine[k]), bits(s)) << "sinf of " << std::hexfloat << argument;
        }
    }
};

TEST(VectorTrigVersions, OnlyTheCheckedVersion) {
    struct Case {
        std::string_view version;
        bool checked;
    };
    const Case cases[] = {
        {"2.36", true}, {"2.35", false}, {"2.37", false}, {"2.36.9000", false}, {"2.3", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(trig_checked_on(c.version), c.checked) << c.version;
}

// A sample across every sign and exponent, and the patterns on both sides of
// each place the library changes its path.
TEST_F(VectorTrig, SampleAndPathEdgesGiveTheLibraryBits) {
    std::vector<float> theta;
    for (std::uint64_t p = 0; p < (std::uint64_t{1} << 32); p += 65521) theta.push_back(from_bits(static_cast<std::uint32_t>(p)));
    const std::uint32_t edges[] = {
        0x00000000, 0x00000001, 0x007FFFFF, 0x00800000,  // zero, subnormals, smallest normal
        0x397FFFFF, 0x39800000,                          // 2^-12
        0x3F4FFFFF, 0x3F500000,                          // 0.8125
        0x3FC90FDA, 0x3FC90FDB, 0x40490FDB,              // pi / 2, pi
        0x418A3ADB, 0x4255B0A9,                          // near 11 pi / 2 and 17 pi
        0x42EFFFFF, 0x42F00000,                          // 120
        0x7F7FFFFF, 0x7F800000, 0x7FC00000, 0x7F800001,  // largest, inf, NaNs
    };
    for (const std::uint32_t e : edges) {
        theta.push_back(from_bits(e));
        theta.push_back(from_bits(e | 0x80000000u));
    }
    expect_library_bits(theta);
}

// Counts that are not multiples of eight end in a partial block: its results
// must be right and nothing past the end written.
TEST_F(VectorTrig, EveryTailLength) {
    constexpr float sentinel = -7.0f;
    for (std::size_t count = 0; count <= 17; ++count) {
        std::vector<float> theta(count);
        for (std::size_t k = 0; k < count; ++k) theta[k] = 0.37f * static_cast<float>(k + 1) - 3.0f;
        std::vector<float> cosine(count + 8, sentinel);
        std::vector<float> sine(count + 8, sentinel);
        vector_cos_sin(theta.data(), count, cosine.data(), sine.data());
        for (std::size_t k = 0; k < count; ++k) {
            EXPECT_EQ(bits(cosine[k]), bits(cosf(theta[k]))) << count << " " << k;
            EXPECT_EQ(bits(sine[k]), bits(sinf(theta[k]))) << count << " " << k;
        }
        for (std::size_t k = count; k < count + 8; ++k) {
            EXPECT_EQ(cosine[k], sentinel) << count << " " << k;
            EXPECT_EQ(sine[k], sentinel) << count << " " << k;
        }
    }
}

// Values the library leaves to its large-argument path, mixed into blocks
// with reduced ones, so that each lane is replaced on its own.
TEST_F(VectorTrig, LargeValuesAmongSmallOnes) {
    std::vector<float> theta;
    for (int k = 0; k < 32; ++k) {
        theta.push_back(k % 3 == 0 ? 1.0e6f * static_cast<float>(k + 1) : 0.1f * static_cast<float>(k));
    }
    theta[5] = std::numeric_limits<float>::infinity();
    theta[6] = std::numeric_limits<float>::quiet_NaN();
    expect_library_bits(theta);
}

}  // namespace
}  // namespace anglerot::analysis
