#include "analysis/rotationREMIX.hpp"
#include "analysis/strip_turn.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/fp_environment.hpp"
#include "output_capture.hpp"

namespace anglerot::analysis {
namespace {

constexpr float half_pi = 1.57079637050628662109375f;  // the single nearest pi / 2
constexpr float pi_f = 3.1415927410125732421875f;
constexpr std::int32_t sentinel = 4242;


class Rotation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        source = new image::Raster();
        destination = new image::Raster();
        other = new image::Raster();
        narrow_source = new image::Raster(image::Raster::Layout::strip);
        narrow_other = new image::Raster(image::Raster::Layout::strip);
    }
    static void TearDownTestSuite() {
        delete source;
        delete destination;
        delete other;
        delete narrow_source;
        delete narrow_other;
        source = destination = other = narrow_source = narrow_other = nullptr;
    }
    void SetUp() override {
        set_fp_environment();
        ASSERT_TRUE(source->reserved() && destination->reserved() && other->reserved() && narrow_source->reserved() &&
                    narrow_other->reserved());
    }

    // Source (x, y) := value(x, y) on the region; the destination region and a
    // margin of one around it hold the sentinel.
    static void set_up(std::int32_t width, std::int32_t height, const std::function<std::int32_t(int, int)>& value) {
        for (int y = 1; y <= height; ++y)
            for (int x = 1; x <= width; ++x) source->at(x, y) = value(x, y);
        fill_margin(*destination, width, height);
    }
    // The margin's row below the region, where the raster has one.
    static int last_row(std::int32_t height) { return std::min(height + 1, image::capacity); }
    static void fill_margin(image::Raster& raster, std::int32_t width, std::int32_t height) {
        for (int y = 1; y <= last_row(height); ++y)
            for (int x = 1; x <= width + 1; ++x) raster.at(x, y) = sentinel;
    }
    // The destination region as rows of text, "a b c / d e f".
    static std::string rows(const image::Raster& raster, std::int32_t width, std::int32_t height) {
        std::string text;
        for (int y = 1; y <= height; ++y) {
            if (y > 1) text += " / ";
            for (int x = 1; x <= width; ++x) text += (x > 1 ? " " : "") + std::to_string(raster.at(x, y));
        }
        return text;
    }
    static void expect_margin_untouched(std::int32_t width, std::int32_t height) {
        for (int y = 1; y <= last_row(height); ++y) EXPECT_EQ(destination->at(width + 1, y), sentinel) << "row " << y;
        if (height < image::capacity) {
            for (int x = 1; x <= width + 1; ++x) EXPECT_EQ(destination->at(x, height + 1), sentinel) << "column " << x;
        }
    }

    static image::Raster* source;
    static image::Raster* destination;
    static image::Raster* other;
    // The search's own layout, rows of image::strip_stride cells.
    static image::Raster* narrow_source;
    static image::Raster* narrow_other;
};
image::Raster* Rotation::source = nullptr;
image::Raster* Rotation::destination = nullptr;
image::Raster* Rotation::other = nullptr;
image::Raster* Rotation::narrow_source = nullptr;
image::Raster* Rotation::narrow_other = nullptr;

// A program that prints nothing of its own (the report) turns strips too.
TEST_F(Rotation, TurningPrintsNothing) {
    set_up(3, 3, [](int, int) { return 0; });
    EXPECT_EQ(testing::captured_output([] { rotation(*source, 3, 3, 2.0f, 2.0f, 0.03f, *destination); }), "");
    StripTurn strip;
    strip.prepare(3, 3, 2.0f, 2.0f);
    EXPECT_EQ(testing::captured_output([&] { strip.turn(*source, 0.03f, *destination); }), "");
}

TEST_F(Rotation, EmptyRegionLeavesTheDestinationAlone) {
    const std::array<std::array<std::int32_t, 2>, 5> sizes = {{{0, 5}, {5, 0}, {-3, 4}, {4, -1}, {0, 0}}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        fill_margin(*destination, 6, 6);
        rotation(*source, width, height, 2.0f, 2.0f, 0.0f, *destination);
        StripTurn strip;
        strip.prepare(width, height, 2.0f, 2.0f);
        strip.turn(*source, 0.0f, *destination);
        for (int y = 1; y <= 7; ++y)
            for (int x = 1; x <= 7; ++x) EXPECT_EQ(destination->at(x, y), sentinel) << x << "," << y;
    }
}

struct Example {
    const char* name;
    float angle;
    const char* rows;
};

TEST_F(Rotation, FiveByFiveAboutItsCentre) {
    const Example examples[] = {
        {"angle 0", 0.0f, "-1 -1 -1 -1 -1 / -1 11 21 31 41 / -1 12 22 32 42 / -1 13 23 33 43 / -1 14 24 34 44"},
        {"angle pi/2", half_pi,
         "-1 -1 -1 -1 -1 / -1 51 52 53 54 / -1 41 42 43 44 / -1 31 32 33 34 / -1 21 22 23 24"},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        set_up(5, 5, [](int x, int y) { return 10 * x + y; });
        rotation(*source, 5, 5, 3.0f, 3.0f, e.angle, *destination);
        EXPECT_EQ(rows(*destination, 5, 5), e.rows);
        expect_margin_untouched(5, 5);

        fill_margin(*destination, 5, 5);
        StripTurn strip;
        strip.prepare(5, 5, 3.0f, 3.0f);
        strip.turn(*source, e.angle, *destination);
        EXPECT_EQ(rows(*destination, 5, 5), e.rows);
        expect_margin_untouched(5, 5);
    }
}

// With the centre at (0, 0) and angle 0 every source pixel (x, y) lands on
// (x + 1, y + 1), so source cells of -1 place holes where a test wants them.
class Holes : public Rotation {
protected:
    static constexpr std::int32_t size = 8;

    // Turns both ways into `destination` and `other`, which must agree.
    static void turned(std::int32_t width, std::int32_t height, float centre, float angle) {
        rotation(*source, width, height, centre, centre, angle, *destination);
        StripTurn strip;
        strip.prepare(width, height, centre, centre);
        strip.turn(*source, angle, *other);
        EXPECT_EQ(rows(*other, width, height), rows(*destination, width, height));
    }
    static std::int32_t filled(std::int32_t value, std::vector<std::array<int, 2>> holes, int x, int y) {
        set_up(size, size, [&](int sx, int sy) {
            for (const auto& [hx, hy] : holes)
                if (sx == hx - 1 && sy == hy - 1) return -1;
            return value;
        });
        turned(size, size, 0.0f, 0.0f);
        return destination->at(x, y);
    }
};

TEST_F(Holes, SameValueAllAroundGivesTheEvenValueAtOrBelow) {
    const std::array<std::array<std::int32_t, 2>, 9> cases = {
        {{1, 0}, {2, 2}, {7, 6}, {100, 100}, {101, 100}, {4097, 4096}, {65534, 65534}, {65535, 65534}, {0, 0}}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(filled(value, {{4, 4}}, 4, 4), expected) << value;
}

TEST_F(Holes, NeighbouringHolesReadEachOtherInScanOrder) {
    struct Case {
        const char* name;
        std::array<int, 2> first;
        std::array<int, 2> second;
        std::int32_t first_value;
        std::int32_t second_value;
    };
    const Case cases[] = {
        {"one above the other", {4, 4}, {4, 5}, 83, 97},
        {"side by side", {4, 4}, {5, 4}, 83, 97},
        {"diagonal", {4, 4}, {5, 5}, 91, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filled(100, {c.first, c.second}, c.first[0], c.first[1]), c.first_value);
        EXPECT_EQ(destination->at(c.second[0], c.second[1]), c.second_value);
    }
}

TEST_F(Holes, RegionNoPixelReaches) {
    // Half a turn about a far centre sends every pixel far outside.
    const std::array<std::array<std::int32_t, 2>, 5> sizes = {{{5, 4}, {3, 3}, {15, 9}, {2, 6}, {6, 2}}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        set_up(width, height, [](int x, int y) { return x * y; });
        turned(width, height, 1000.0f, pi_f);
        for (int y = 1; y <= height; ++y) {
            for (int x = 1; x <= width; ++x) {
                const bool border = x == 1 || y == 1 || x == width || y == height;
                EXPECT_EQ(destination->at(x, y), border ? -1 : 0) << x << "," << y;
            }
        }
        expect_margin_untouched(width, height);
    }
}

// turn() against rotation(), bit for bit.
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
