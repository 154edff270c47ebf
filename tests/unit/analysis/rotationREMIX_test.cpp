/*
 * Checks two ways of turning a raster region about a centre: rotation() in one call, and
 * StripTurn, whose prepare() takes the size and centre before turn() takes the angle. Both must
 * give the same cells, leave the margin around the region alone and do nothing for an empty
 * region. The later tests put holes, cells of -1, at chosen places and pin the values that fill
 * them, including how neighbouring holes affect each other.
 */
#include "analysis/rotationREMIX.hpp"
#include "analysis/strip_turn.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "unit/analysis/turn_fixture.hpp"
#include "unit/output_capture.hpp"

namespace anglerot::analysis {
namespace {

using turn_fixture::Rotation;
using turn_fixture::half_pi;
using turn_fixture::pi_f;
using turn_fixture::sentinel;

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
        // Filled once for both turns, so a write by either one shows in the check below, which
        // reaches one cell past the filled size.
        fill_margin(*destination, 6, 6);
        rotation(*source, width, height, 2.0f, 2.0f, 0.0f, *destination);
        StripTurn strip;
        strip.prepare(width, height, 2.0f, 2.0f);
        strip.turn(*source, 0.0f, *destination);
        for (int y = 1; y <= 7; ++y)
            for (int x = 1; x <= 7; ++x) EXPECT_EQ(destination->at(x, y), sentinel) << x << "," << y;
    }
}

// In rows, " / " separates the rows from y = 1 down, and cells run from x = 1.
struct Example {
    const char* name;
    float angle;
    const char* rows;
};

TEST_F(Rotation, FiveByFiveAboutItsCentre) {
    // The source value 10 * x + y names the pixel it came from. At angle 0 pixel (1, 1) lands on
    // (2, 2), giving 11 there; at pi/2 pixel (x, y) lands on (y + 1, 7 - x), so (5, 1) puts 51
    // there. No pixel reaches the first row or column, which stay -1.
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
        // The direct result stays in `destination`, so callers need to check only that raster once
        // the two agree.
        rotation(*source, width, height, centre, centre, angle, *destination);
        StripTurn strip;
        strip.prepare(width, height, centre, centre);
        strip.turn(*source, angle, *other);
        EXPECT_EQ(rows(*other, width, height), rows(*destination, width, height));
    }
    // Holes are given where they should appear in the result, hence the - 1 when matching source
    // pixels: hole (4, 4) is source pixel (3, 3). The result stays in `destination`, so further
    // cells can be read after the call.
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
    // The fill is not a plain copy of a neighbour: a ring of 101 gives 100 and one of 65535 gives
    // 65534, while even values come back unchanged.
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
    // The first hole is filled while the second still holds -1, which pulls it well below 100; the
    // second then reads the filled value and ends closer, at 97 or 99. A hole sharing an edge
    // costs more than a diagonal one: 83 against 91.
    const Case cases[] = {
        {"one above the other", {4, 4}, {4, 5}, 83, 97},
        {"side by side", {4, 4}, {5, 4}, 83, 97},
        {"diagonal", {4, 4}, {5, 5}, 91, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This call must come first: it builds the raster from which the next line reads the
        // second hole.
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
                // Border cells keep -1, while inner holes with nothing around them become 0. The
                // sizes 2 x 6 and 6 x 2 consist of border alone, and 3 x 3 has a single inner
                // cell.
                const bool border = x == 1 || y == 1 || x == width || y == height;
                EXPECT_EQ(destination->at(x, y), border ? -1 : 0) << x << "," << y;
            }
        }
        expect_margin_untouched(width, height);
    }
}

}  // namespace
}  // namespace anglerot::analysis
