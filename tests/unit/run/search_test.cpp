/*
 * Checks the rules of the angle search piece by piece and then on whole searches over a drawn
 * slit. The centre, the first step and the tolerance fix where a search starts and when it ends;
 * step_after_probes() decides between trials whether to turn back, and chosen_trial() picks the
 * winner from the peaks. The whole-search test ties these together by counting the reversals in a
 * trace for heights on both sides of each boundary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/fp_environment.hpp"
#include "run/search.hpp"
#include "run/search_trace.hpp"

namespace anglerot::run {
namespace {

// The halving is done on whole numbers before the conversion: 75 gives 37, not 37.5.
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

// The tolerance is 1 / height. 1/33 is about 0.0303 and lies above the first step of 0.03, so no
// step is taken; 1/34 is about 0.0294 and lies below it.
TEST(SearchSetUp, ToleranceDecidesWhetherTheFirstStepIsTaken) {
    EXPECT_EQ(first_step(), 0.02999999932944774627685546875f);
    EXPECT_EQ(tolerance_for(33), 0.0303030312f);
    EXPECT_EQ(tolerance_for(34), 0.0294117648f);
    EXPECT_FALSE(first_step() > tolerance_for(33));
    EXPECT_TRUE(first_step() > tolerance_for(34));
}

// A bright slit, 40 columns wide, tilted by about 1.5 degrees.
void draw_slit(image::Raster& raster, std::int32_t height) {
    // The caller reuses one raster for each height, so the earlier slit has to go first.
    raster.clear();
    for (std::int32_t y = 1; y <= height; ++y) {
        // The slit's centre moves 0.026 columns per row, the tangent of about 1.5 degrees, and
        // passes column offset 26 at the middle row.
        const double centre = 26.0 + (y - 1 - height / 2) * 0.026;
        for (int x = 1; x <= 40; ++x) {
            const double d = (x - 1 - centre) / 1.6;
            raster.at(x, y) = 200 + static_cast<std::int32_t>(3000.0 * std::exp(-0.5 * d * d));
        }
    }
}

// The step only ever halves, so the height alone says how many reversals end
// the search, whatever the image; the boundaries are where the rounding of
// 1 / height matters. Counted on the program's own search.
TEST(SearchSetUp, ReversalsBeforeTheEndByHeight) {
    analysis::set_fp_environment();
    // Height 66 has a tolerance of about 0.01515: 0.03 is above it and 0.015 is not, so one
    // reversal ends the search. Height 67 has about 0.01493, which 0.015 still exceeds, so a
    // second is needed.
    struct Case {
        std::int32_t height;
        int reversals;
    } cases[] = {{1, 0},    {33, 0},   {34, 1},   {66, 1},   {67, 2},   {133, 2},  {134, 3},  {266, 3},
                 {267, 4},  {533, 4},  {534, 5},  {1066, 5}, {1067, 6}, {2133, 6}, {2134, 7}, {2200, 7}};
    auto source = std::make_unique<image::Raster>();
    auto strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    auto rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    for (const Case& c : cases) {
        draw_slit(*source, c.height);
        const SearchTrace trace = trace_search(*source, 40, c.height, *strip, *rotated);
        EXPECT_NE(trace.outcome.end, SearchEnd::no_convergence) << "height " << c.height;
        int reversals = 0;
        // Starts at 1 because a probe behind is judged against the turn just before it. The strict
        // comparison mirrors step_after_probes(), where equal peaks do not reverse.
        for (std::size_t i = 1; i < trace.turns.size(); ++i) {
            const TracedTurn& behind = trace.turns[i];
            if (behind.kind == TurnKind::probe_behind && behind.peak > trace.turns[i - 1].peak) ++reversals;
        }
        EXPECT_EQ(reversals, c.reversals) << "height " << c.height;
    }
}

// Trials are numbered from 1, which leaves 0 free to mean that none was chosen.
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
    // The sign of the step is its direction, so reversing a step that already runs backwards makes
    // it positive again: -step/2 becomes step/4.
    EXPECT_EQ(step_after_probes(-step / 2, 0, 1), step / 4);
}

}  // namespace
}  // namespace anglerot::run
