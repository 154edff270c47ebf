/*
 * Checks the numbers behind the report's charts: quartiles and fences, histogram bins and axis
 * ticks. Expected values are small enough to work out by hand, and inputs include single, equal
 * and unsorted values. Fences build on the quartiles from spread_of; histograms and ticks share
 * the wish for round steps, which the tests check by exact results and by the leading digits of
 * the step.
 */
#include "report/statistics.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace anglerot::report {
namespace {

// A quartile lies at rank p * (n - 1) of the sorted values: for 1, 2, 3, 4 the first is at 0.25 *
// 3 = 0.75, so 1.75.
TEST(Spread, QuartilesInterpolateBetweenRanks) {
    struct Case {
        std::vector<double> values;
        double min, q1, median, q3, max;
    } cases[] = {
        {{7}, 7, 7, 7, 7, 7},
        {{2, 1}, 1, 1.25, 1.5, 1.75, 2},
        {{5, 1, 3}, 1, 2, 3, 4, 5},
        {{1, 2, 3, 4}, 1, 1.75, 2.5, 3.25, 4},
        {{-1.5, 0.25, 0.25, 0.25, 9}, -1.5, 0.25, 0.25, 0.25, 9},
        {{10, 20, 30, 40, 50, 60, 70, 80, 90}, 10, 30, 50, 70, 90},
    };
    for (const Case& c : cases) {
        const std::optional<Spread> s = spread_of(c.values);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->count, c.values.size());
        EXPECT_DOUBLE_EQ(s->min, c.min);
        EXPECT_DOUBLE_EQ(s->q1, c.q1);
        EXPECT_DOUBLE_EQ(s->median, c.median);
        EXPECT_DOUBLE_EQ(s->q3, c.q3);
        EXPECT_DOUBLE_EQ(s->max, c.max);
    }
    EXPECT_FALSE(spread_of({}));
}

TEST(Spread, FencesLieOneAndAHalfRangesOut) {
    const Spread s = *spread_of({1, 2, 3, 4, 5});  // quartiles 2 and 4
    // The range is 4 - 2 = 2, so the fences lie 3 beyond the quartiles, at -1 and 7; a value on a
    // fence is still inside.
    EXPECT_FALSE(outside_fences(s, -1));
    EXPECT_TRUE(outside_fences(s, -1.01));
    EXPECT_FALSE(outside_fences(s, 7));
    EXPECT_TRUE(outside_fences(s, 7.01));
    // A batch whose middle half agrees exactly: the least reach decides.
    const Spread flat = *spread_of({79, 79, 79, 79, 78, 80, 79});
    EXPECT_TRUE(outside_fences(flat, 80));
    // All three quartiles are 79, so the fences have no width; a least reach of 7.9 moves the
    // upper one to 86.9, between 80 and 87.
    EXPECT_FALSE(outside_fences(flat, 80, 7.9));
    EXPECT_TRUE(outside_fences(flat, 87, 7.9));
}

TEST(Histogram, EveryValueInOneBinOfRoundWidth) {
    const std::vector<double> values = {-1.50, -1.49, -1.2, -0.7, -0.7, -0.69, 0.31};
    const Histogram h = histogram_of(values);
    std::size_t total = 0;
    for (std::size_t c : h.counts) total += c;
    EXPECT_EQ(total, values.size());
    EXPECT_DOUBLE_EQ(h.width, 1.0);  // range 1.81 over ceil(sqrt 7) = 3 bins: 0.6 rounds up to 1
    EXPECT_DOUBLE_EQ(h.start, -2.0);
    // The bins start at -2, -1 and 0: three values lie below -1, three between -1 and 0, and 0.31
    // is alone in the last.
    EXPECT_EQ(h.counts, (std::vector<std::size_t>{3, 3, 1}));
    // All equal: one bin.
    EXPECT_EQ(histogram_of({2.5, 2.5}).counts, std::vector<std::size_t>{2});
    // Never more bins than asked.
    std::vector<double> many;
    for (int i = 0; i < 10000; ++i) many.push_back(i * 0.37);
    // The square root rule alone would ask for 100 bins here, so the limit of 40 decides.
    EXPECT_LE(histogram_of(many, 40).counts.size(), 40u);
}

TEST(Ticks, RoundStepsCoveringTheRange) {
    const struct {
        double low, high;
        std::vector<double> ticks;
    } cases[] = {
        {0, 10, {0, 2, 4, 6, 8, 10}},
        {-1.55, -1.45, {-1.54, -1.52, -1.5, -1.48, -1.46}},
        {-0.3, 0.7, {-0.2, 0, 0.2, 0.4, 0.6}},
        {3, 3, {3}},
    };
    for (const auto& c : cases) {
        // Ticks are multiples of the step inside the range, not its ends: -1.55 to -1.45 over 5
        // gives step 0.02, and the first multiple inside is -1.54.
        const std::vector<double> got = ticks_for(c.low, c.high, 5);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.low << " " << c.high;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.ticks[i], 1e-12);
    }
}

TEST(Ticks, FiveToEightToReadAValueOff) {
    // Ranges the report's axes meet: a batch's angles, a search path, peaks, tiny and wide spreads.
    const std::pair<double, double> ranges[] = {{-0.4758, -0.38}, {-1.4, 2.7}, {-1.35, 1.15}, {600, 1850},
                                                {-0.4297186, -0.4297183}, {-3000, 4000}, {0, 6}, {0.05, 0.85}};
    for (const auto& [low, high] : ranges) {
        const std::vector<double> got = ticks_for(low, high, 6);
        SCOPED_TRACE(::testing::Message() << low << " to " << high);
        EXPECT_GE(got.size(), 5u);
        EXPECT_LE(got.size(), 8u);
        ASSERT_GE(got.size(), 2u);
        const double step = got[1] - got[0];
        // Scales the step to its leading digits, 0.02 to 2. The 1e-9 keeps a step a hair under
        // 0.1, from subtracting ticks, from reading as 9.99 instead of 1.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 2.5) < 1e-6 ||
                    std::fabs(mantissa - 5) < 1e-6)
            << step;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_GE(got[i], low - step * 1e-6);
            EXPECT_LE(got[i], high + step * 1e-6);
            if (i > 0) {
                EXPECT_NEAR(got[i] - got[i - 1], step, step * 1e-6);
            }
        }
    }
    // No round step gives 5 to 8 here (0.1: 9, 0.2: 4): the more ticks.
    EXPECT_EQ(ticks_for(0.05, 0.95, 6).size(), 9u);
    // Counts: whole steps only.
    EXPECT_EQ(ticks_for(0, 2.2, 6, 1), (std::vector<double>{0, 1, 2}));
}

}  // namespace
}  // namespace anglerot::report
