// The prepared turn against the literal one, bit for bit.
#include "analysis/strip_turn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "analysis/rotationREMIX.hpp"
#include "unit/analysis/turn_fixture.hpp"

namespace anglerot::analysis {
namespace {

using turn_fixture::Rotation;
using turn_fixture::half_pi;
using turn_fixture::pi_f;

struct Strip {
    std::int32_t width;
    std::int32_t height;
    float centre_x;
    float centre_y;
    std::int32_t low;  // pixel values drawn from [low, high], a tenth of them -1
    std::int32_t high;
};

class SameTurn : public Rotation {
protected:
    static void expect_same_cells(const image::Raster& direct, const image::Raster& prepared, const Strip& s) {
        int differences = 0;
        for (int y = 1; y <= last_row(s.height); ++y) {
            for (int x = 1; x <= s.width + 1; ++x) {
                if (direct.at(x, y) != prepared.at(x, y) && ++differences <= 5) {
                    ADD_FAILURE() << "cell " << x << "," << y << ": direct " << direct.at(x, y) << ", prepared "
                                  << prepared.at(x, y);
                }
            }
        }
        EXPECT_EQ(differences, 0);
    }
    static void expect_same_turns(const std::vector<Strip>& strips, const std::vector<float>& angles) {
        std::mt19937 random(20240611);
        StripTurn strip;  // reused: prepare() must forget the previous strip
        for (const Strip& s : strips) {
            std::uniform_int_distribution<std::int32_t> values(s.low, s.high);
            std::uniform_int_distribution<int> tenth(0, 9);
            set_up(s.width, s.height, [&](int, int) { return tenth(random) == 0 ? -1 : values(random); });
            // Strips that fit a narrow row, margin included, are also turned
            // from and into rasters of the search's layout.
            const bool narrow = s.width < image::strip_stride;
            if (narrow) {
                for (int y = 1; y <= s.height; ++y)
                    for (int x = 1; x <= s.width; ++x) narrow_source->at(x, y) = source->at(x, y);
            }
            strip.prepare(s.width, s.height, s.centre_x, s.centre_y);
            for (float angle : angles) {
                SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height << " about (" << s.centre_x << ", "
                                                  << s.centre_y << "), angle " << angle);
                fill_margin(*destination, s.width, s.height);
                fill_margin(*other, s.width, s.height);
                rotation(*source, s.width, s.height, s.centre_x, s.centre_y, angle, *destination);
                strip.turn(*source, angle, *other);
                expect_same_cells(*destination, *other, s);
                if (narrow) {
                    fill_margin(*narrow_other, s.width, s.height);
                    strip.turn(*narrow_source, angle, *narrow_other);
                    expect_same_cells(*destination, *narrow_other, s);
                }
            }
        }
    }
};

TEST_F(SameTurn, ManyStripsAndAngles) {
    const float nan_f = std::numeric_limits<float>::quiet_NaN();
    const float inf_f = std::numeric_limits<float>::infinity();
    const std::vector<float> angles = {
        0.0f, -0.0f, 0.03f, -0.03f, 0.0299999975f, 0.015f, 0.045f, 0.000234375f, -0.0123456f, 0.1f, -0.7f,
        half_pi, std::nextafter(half_pi, 0.0f), std::nextafter(half_pi, 2.0f), -half_pi, pi_f,
        std::nextafter(pi_f, 0.0f), 3 * half_pi, 2 * pi_f, -pi_f,
        // Off the double grid: the extended chain is taken.
        1.0e-9f, -3.0e-8f, 1.0e-40f, 9.5f, -25.0f, 1000.0f,
        nan_f, inf_f, -inf_f,
    };
    const std::vector<Strip> strips = {
        {15, 2200, 1100.0f, 1100.0f, -1, 65535},  // the search's strip of a 2200 x 2200 image
        {15, 2200, 7.0f, 1100.0f, -1, 255},       // centre on a pixel: the NaN path
        {15, 1033, 500.0f, 516.0f, -1, 65535},
        {15, 777, 8.5f, 388.25f, -1, 4096},       // centre between pixels
        {15, 777, 7.5f, 388.5f, -1, 4096},        // the row test uses the nearest row, 389
        {15, 300, -40.0f, 350.0f, -1, 1000},      // centre outside the region
        {15, 60, 30.0f, -20.0f, -1, 1000},
        {15, 120, 4.0f, 60.0f, -16777216, 16777216},  // the largest values of the integer hole filling
        {15, 120, 4.0f, 60.0f, -2147483647 - 1, 2147483647},
        {7, 3, 3.0f, 2.0f, -1, 50},
        {3, 17, 2.0f, 9.0f, -1, 50},
        {1, 40, 0.0f, 20.0f, -1, 50},
        {15, 1, 7.0f, 0.0f, -1, 50},
        {40, 40, 20.0f, 20.0f, -1, 3},  // square about its own centre
        // Few pixels land, far apart, and large values reach far into the
        // holes around them before the filling dies down to 0.
        {15, 400, 7.0f, 2000.0f, -16777216, 16777216},
        {15, 400, 300.0f, 200.0f, 16000000, 16777216},
        {15, 400, -300.0f, 200.0f, -16777216, -16000000},
    };
    expect_same_turns(strips, angles);
}

TEST_F(SameTurn, TinyAnglesWhereRoundingThroughDoubleWouldMoveAPixel) {
    // For these, (2 pi - theta) + angle rounded to double first lands on a
    // midpoint between singles, and one pixel would land a row off.
    expect_same_turns({{15, 2200, -3000.0f, 1100.5f, -1, 65535}},
                      {0x1.7ffffep-29f, -0x1.fffffcp-29f, 0x1.000002p-28f});
    expect_same_turns({{15, 2200, -2000.0f, 1100.5f, -1, 65535}}, {0x1.fffffcp-30f, 0x1.000002p-29f});
}

}  // namespace
}  // namespace anglerot::analysis
