// The bracket on tables of traces: where the peaks at least the chosen
// trial's lie (ends, middle, scattered), and which sides stay open.
#include "trust/bracket.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "analysis/fp_environment.hpp"
#include "image/read_image.hpp"
#include "trace_tables.hpp"

namespace anglerot::trust {
namespace {

using testing::make_trace;
using run::TurnKind;

struct BracketCase {
    const char* name;
    run::SearchTrace trace;
    std::optional<float> low;
    std::optional<float> high;
};

TEST(Bracket, FromTablesOfTraces) {
    const BracketCase table[] = {
        {"plateau in the middle",
         make_trace(3, {{1.0f, 20, 1}, {2.0f, 30, 2}, {3.0f, 30, 3}, {2.5f, 25, 3, TurnKind::probe_ahead},
                        {1.5f, 25, 3, TurnKind::probe_behind}, {4.0f, 10, 4}}),
         1.5f, 4.0f},
        {"single best turn, probes either side",
         make_trace(1, {{1.72f, 40, 1}, {2.58f, 30, 1, TurnKind::probe_ahead}, {0.86f, 35, 1, TurnKind::probe_behind},
                        {1.29f, 38, 2}}),
         1.29f, 2.58f},
        {"plateau at the low end",
         make_trace(1, {{-1.0f, 50, 1}, {-0.5f, 50, 2}, {0.0f, 49, 3}, {0.5f, 10, 4}}), std::nullopt, 0.0f},
        {"plateau at the high end",
         make_trace(2, {{-1.0f, 10, 1}, {0.0f, 50, 2}, {1.0f, 50, 3}, {2.0f, 60, 4}}), -1.0f, std::nullopt},
        {"every turn alike", make_trace(1, {{0.5f, 7, 1}, {1.0f, 7, 2}, {1.5f, 7, 3}}), std::nullopt, std::nullopt},
        // A later turn as high far off: the run reaches out to it, over the dip between.
        {"peaks at least the chosen on both sides of a dip",
         make_trace(1, {{0.0f, 30, 1}, {1.0f, 5, 2}, {2.0f, 31, 3}, {3.0f, 4, 4}, {-1.0f, 6, 5}}), -1.0f, 3.0f},
        {"turns out of order", make_trace(2, {{3.0f, 1, 1}, {0.0f, 9, 2}, {-2.0f, 1, 3}, {1.0f, 2, 4}, {-1.0f, 3, 5}}),
         -1.0f, 1.0f},
        {"no trial chosen", make_trace(0, {{1.0f, 0, 1}, {2.0f, 0, 2}}, 30, run::SearchEnd::no_positive_peak),
         std::nullopt, std::nullopt},
        {"no convergence", make_trace(1, {{1.0f, 5, 1}, {2.0f, 1, 2}}, 30, run::SearchEnd::no_convergence),
         std::nullopt, std::nullopt},
        {"no turn at all", make_trace(0, {}, 30, run::SearchEnd::no_bright_column), std::nullopt, std::nullopt},
    };
    for (const BracketCase& c : table) {
        SCOPED_TRACE(c.name);
        const Bracket b = bracket(c.trace);
        EXPECT_EQ(b.low, c.low);
        EXPECT_EQ(b.high, c.high);
    }
}

// Two turns a bit apart in radians but shown with the same degrees: the
// radians decide which is nearer.
TEST(Bracket, OrdersTurnsByTheirRadians) {
    run::SearchTrace trace = make_trace(1, {{1.0f, 9, 1}, {0.5f, 3, 2}, {0.5f, 3, 3}, {2.0f, 3, 4}});
    trace.turns[1].angle = std::nextafter(trace.turns[2].angle, 0.0f);
    trace.turns[1].degrees = 0.25f;  // told apart by what the bracket reports
    EXPECT_EQ(bracket(trace).low, 0.5f);
}

// On the program's own search of the example, the bracket holds its result.
TEST(Bracket, HoldsTheResultOfARealSearch) {
    analysis::set_fp_environment();
    auto source = std::make_unique<image::Raster>();
    auto strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    auto rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    const std::string path = std::string(ANGLEROT_SOURCE_DIR) + "/examples/rotain.pgm";
    const image::ImageRead read = image::read_image(path.c_str(), *source);
    ASSERT_TRUE(read.ok()) << read.error;
    const run::SearchTrace trace = run::trace_search(*source, read.size.width, read.size.height, *strip, *rotated);
    ASSERT_EQ(trace.outcome.end, run::SearchEnd::result);
    const Bracket b = bracket(trace);
    ASSERT_TRUE(b.low && b.high);
    EXPECT_LT(*b.low, trace.outcome.degrees);
    EXPECT_GT(*b.high, trace.outcome.degrees);
}

}  // namespace
}  // namespace anglerot::trust
