/*
 * Checks a search for the brightest column of a raster. From column 10 up to the width, a column's
 * value is the truncated mean of its pixels strictly below five times the column sum, and the
 * largest positive value wins. A table of small cases worked by hand pins the threshold, wrapping,
 * ties and region edges, and a full-size raster covers the upper limit. Random rasters are then
 * compared with a plain reference version. The tests share one raster, which the fixture clears
 * before each of them.
 */
#include "analysis/cmax.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace anglerot::analysis {
namespace {

// Planted in the column output before a call; it survives when no column has a positive value. It
// lies beyond the widths in the table, so no real column there can be mistaken for it.
constexpr std::int32_t untouched = 777;

struct Column {
    std::int32_t x;
    std::vector<std::int32_t> values;  // rows 1, 2, ...
};

struct Case {
    std::string name;
    std::int32_t width;
    std::int32_t height;
    std::vector<Column> columns;  // every other cell holds 0
    std::int32_t peak_value;
    std::int32_t peak_column;  // `untouched` when it must not be written
};

// repeated(-1, 9, {11}) gives nine rows of -1 and then 11 in row 10.
std::vector<std::int32_t> repeated(std::int32_t value, int count, std::vector<std::int32_t> tail = {}) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(count), value);
    values.insert(values.end(), tail.begin(), tail.end());
    return values;
}

class Cmax : public ::testing::Test {
protected:
    static void SetUpTestSuite() { raster = new image::Raster(); }
    static void TearDownTestSuite() { delete raster; }
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no test writes to a
        // raster without its memory.
        ASSERT_TRUE(raster->reserved());
        raster->clear();
    }
    static image::Raster* raster;
};
image::Raster* Cmax::raster = nullptr;

TEST_F(Cmax, ProfileAndPeakColumn) {
    // For {30, 0, 0} the sum is 30 and the threshold 150, so all three rows count and 30 / 3 = 10.
    // In a column of zeros or of -1 no pixel is below the threshold (0 and -30 for six rows), so
    // nothing is kept and the value is 0.
    const Case cases[] = {
        {"mean of a plain column", 12, 3, {{10, {30, 0, 0}}}, 10, 10},
        {"mean truncates", 12, 3, {{11, {5, 5, 6}}}, 5, 11},
        // S = 2, T = 10: the 11 is left out, -9 / 9 = -1.
        {"pixel at the threshold is left out", 12, 10, {{10, repeated(-1, 9, {11})}}, 0, untouched},
        // Together with a positive column the -1 cannot win either.
        {"negative profile never wins", 12, 10, {{10, repeated(-1, 9, {11})}, {12, repeated(1, 10)}}, 1, 12},
        {"all qualify, 3 / 10 is 0", 12, 10, {{10, repeated(-1, 9, {12})}}, 0, untouched},
        {"-9 / 10 truncates toward zero", 12, 11, {{10, repeated(-1, 9, {0, 11})}}, 0, untouched},
        {"column of -1", 12, 6, {{10, repeated(-1, 6)}}, 0, untouched},
        {"zeros", 12, 6, {}, 0, untouched},
        // 5 x 1000000001 wraps to 705032709, which leaves the 10^9 out.
        {"threshold wraps", 12, 2, {{10, {1000000000, 1}}}, 1, 10},
        // S wraps negative and nothing is below 5 x S.
        {"sum wraps", 12, 2, {{10, {2000000000, 2000000000}}}, 0, untouched},
        {"equal peaks: lowest column", 14, 2, {{11, {4, 4}}, {13, {4, 4}}, {14, {3, 3}}}, 4, 11},
        {"later higher column wins", 14, 2, {{11, {4, 4}}, {13, {5, 5}}}, 5, 13},
        {"columns 1 to 9 never take part", 12, 2, {{9, {100, 100}}, {1, {50, 50}}, {12, {2, 2}}}, 2, 12},
        {"width 9 examines nothing", 9, 2, {{9, {100, 100}}}, 0, untouched},
        {"column beyond the width is ignored", 11, 2, {{12, {100, 100}}, {11, {3, 3}}}, 3, 11},
        {"rows beyond the height are ignored", 12, 2, {{10, {3, 3, 1000}}}, 3, 10},
        {"height 0", 12, 0, {{10, {3, 3}}}, 0, untouched},
        {"negative height", 12, -4, {{10, {3, 3}}}, 0, untouched},
        {"negative width", -12, 2, {{10, {3, 3}}}, 0, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases use different columns and heights, so pixels left by the previous one could win
        // this one.
        raster->clear();
        for (const Column& column : c.columns) {
            for (std::size_t y = 0; y < column.values.size(); ++y)
                raster->at(column.x, static_cast<int>(y) + 1) = column.values[y];
        }
        // An impossible result: the cases that examine no column pass only if cmax() itself writes
        // 0 here.
        std::int32_t peak_value = -555;
        std::int32_t peak_column = untouched;
        cmax(*raster, c.width, c.height, peak_value, peak_column);
        EXPECT_EQ(peak_value, c.peak_value);
        EXPECT_EQ(peak_column, c.peak_column);
    }
}

TEST_F(Cmax, FullSizeRaster) {
    // Column x holds x in every row, except the last, which is all 0.
    const std::int32_t size = image::capacity;
    for (std::int32_t y = 1; y <= size; ++y) {
        // Stopping before the last column leaves it at the 0 from SetUp(), so the peak lies one
        // column inside the edge.
        for (std::int32_t x = 1; x < size; ++x) raster->at(x, y) = x;
    }
    std::int32_t peak_value = 0;
    std::int32_t peak_column = untouched;
    cmax(*raster, size, size, peak_value, peak_column);
    EXPECT_EQ(peak_value, size - 1);
    EXPECT_EQ(peak_column, size - 1);
}

// The profile column by column, as the measurement defines it, in 64 bits
// reduced to 32 where it wraps.
std::int32_t wrapped(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }
void reference_cmax(const image::Raster& raster, std::int32_t width, std::int32_t height, std::int32_t& peak_value,
                    std::int32_t& peak_column) {
    // The value is reset on entry, but the column is written only on an improvement, so the
    // caller's column survives when nothing is positive.
    peak_value = 0;
    for (std::int32_t x = 10; x <= width; ++x) {
        // Summing in 64 bits and reducing once gives the same 32-bit result as wrapping at each
        // addition.
        std::int64_t sum = 0;
        for (std::int32_t y = 1; y <= height; ++y) sum += raster.at(x, y);
        const std::int32_t threshold = wrapped(5 * static_cast<std::int64_t>(wrapped(sum)));
        std::int64_t kept_sum = 0;
        std::int32_t kept = 0;
        for (std::int32_t y = 1; y <= height; ++y) {
            // Strictly below: with a sum of 2 the threshold is 10, and a pixel of 10 would be left
            // out.
            if (raster.at(x, y) < threshold) {
                kept_sum += raster.at(x, y);
                ++kept;
            }
        }
        // With no pixel kept there is no mean, and the 0 avoids a division by zero.
        const std::int32_t value = kept > 0 ? wrapped(kept_sum) / kept : 0;
        // Strict comparison lets the lowest column win a tie and keeps 0 and negative values from
        // winning.
        if (value > peak_value) {
            peak_value = value;
            peak_column = x;
        }
    }
}

// Every width from 9 to 41 (all lane remainders and starts) and the full one,
// with values small, large enough to wrap, and a few far above the rest.
TEST_F(Cmax, AgreesWithTheColumnByColumnDefinition) {
    std::mt19937 random(99);
    struct Values {
        const char* name;
        std::int32_t low;
        std::int32_t high;
    };
    const Values ranges[] = {{"grey", 0, 65535}, {"signed", -300, 300}, {"wrapping", -2147483647 - 1, 2147483647}};
    std::vector<std::int32_t> widths;
    for (std::int32_t w = 9; w <= 41; ++w) widths.push_back(w);
    widths.push_back(image::capacity);
    for (const Values& range : ranges) {
        std::uniform_int_distribution<std::int32_t> values(range.low, range.high);
        std::uniform_int_distribution<int> rare(0, 49);
        for (std::int32_t width : widths) {
            // The product binds first, so heights run from 1 to 31 in steps of 5: width 9 gives 1
            // + 2 * 5 = 11.
            const std::int32_t height = width == image::capacity ? 300 : 1 + width % 7 * 5;
            for (std::int32_t y = 1; y <= height; ++y) {
                for (std::int32_t x = 1; x <= width; ++x) {
                    const std::int32_t v = values(random);
                    // About one pixel in fifty is raised to pass the threshold test differently
                    // from its neighbours. Halving first keeps the sum in range: 2147483647 / 2 +
                    // 1000000 is 1074741823.
                    raster->at(x, y) = rare(random) == 0 ? v / 2 + 1000000 : v;
                }
            }
            std::int32_t expected_value = 0, expected_column = untouched;
            reference_cmax(*raster, width, height, expected_value, expected_column);
            std::int32_t peak_value = -1, peak_column = untouched;
            cmax(*raster, width, height, peak_value, peak_column);
            EXPECT_EQ(peak_value, expected_value) << range.name << ", width " << width;
            EXPECT_EQ(peak_column, expected_column) << range.name << ", width " << width;
        }
    }
}

}  // namespace
}  // namespace anglerot::analysis
