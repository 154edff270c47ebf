#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "run/search.hpp"

namespace anglerot::run {
namespace {

TEST(SearchSetUp, CentreIsTheHalvedSizeDroppingOddHalves) {
    struct Case {
        std::int32_t width, height;
        float x, y;
    } cases[] = {{101, 75, 50.0f, 37.0f}, {100, 34, 50.0f, 17.0f}, {1, 1, 0.0f, 0.0f}, {2200, 2199, 1100.0f, 1099.0f}};
    for (const Case& c : cases) {
        const Centre centre = turning_centre(c.width, c.height);
        EXPECT_EQ(centre.x, c.x) << c.width;
        EXPECT_EQ(centre.y, c.y) << c.height;
    }
}

TEST(SearchSetUp, ToleranceDecidesWhetherTheFirstStepIsTaken) {
    EXPECT_EQ(first_step(), 0.02999999932944774627685546875f);
    EXPECT_EQ(tolerance_for(33), 0.0303030312f);
    EXPECT_EQ(tolerance_for(34), 0.0294117648f);
    EXPECT_FALSE(first_step() > tolerance_for(33));
    EXPECT_TRUE(first_step() > tolerance_for(34));
}

// The step only ever halves, so the height alone says how many reversals end
// the search; the boundaries are where the rounding of 1 / height matters.
TEST(SearchSetUp, ReversalsBeforeTheEndByHeight) {
    struct Case {
        std::int32_t height;
        int reversals;
    } cases[] = {{1, 0},    {33, 0},   {34, 1},   {66, 1},   {67, 2},   {133, 2},  {134, 3},  {266, 3},
                 {267, 4},  {533, 4},  {534, 5},  {1066, 5}, {1067, 6}, {2133, 6}, {2134, 7}, {2200, 7}};
    for (const Case& c : cases) {
        float step = first_step();
        int reversals = 0;
        while (step > tolerance_for(c.height)) {
            step /= 2;  // the magnitude after a reversal
            ++reversals;
        }
        EXPECT_EQ(reversals, c.reversals) << "height " << c.height;
    }
}

TEST(SearchSelection, FirstStrictlyHigherPeakAboveZeroWins) {
    struct Case {
        std::vector<std::int32_t> peaks;
        std::int32_t chosen;
    } cases[] = {
        {{}, 0},                      // no trial
        {{0, -5, 0}, 0},              // nothing above 0
        {{3, 7, 7, 2}, 2},            // a tie goes to the earlier trial
        {{7, 3, 7}, 1},
        {{-1, 0, 1}, 3},
        {{5, 6, 9, 9, 8, 9}, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(chosen_trial(c.peaks), c.chosen);
}

TEST(SearchSelection, StepReversesAndHalvesOnlyWhenTheWayBackIsBetter) {
    const float step = first_step();
    struct Case {
        std::int32_t ahead, behind;
        float after;
    } cases[] = {
        {10, 11, -step / 2},
        {11, 10, step},
        {10, 10, step},  // equal probes keep the step
    };
    for (const Case& c : cases) EXPECT_EQ(step_after_probes(step, c.ahead, c.behind), c.after);
    EXPECT_EQ(step_after_probes(-step / 2, 0, 1), step / 4);
}

}  // namespace
}  // namespace anglerot::run
