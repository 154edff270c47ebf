// The warnings: each word on a small hand-made case, their order, and
// `disagrees` on the example's eight noise seeds.
#include "trust/warnings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>
#include <memory>
#include <string>

#include "analysis/cmax.hpp"
#include "analysis/fp_environment.hpp"
#include "frames.hpp"
#include "slit_table.hpp"
#include "trace_tables.hpp"
#include "trust/assess.hpp"

namespace anglerot::trust {
namespace {

using testing::make_trace;

// The line runs from column `from` to column `to` over the rows it spans;
// both 0: through the brightest column.
SecondOpinion fit_of(float angle, float error, float fwhm = 3.0f, float from = 0.0f, float to = 0.0f) {
    SecondOpinion o;
    o.angle = angle;
    o.error = error;
    o.fwhm = fwhm;
    o.rows_spanned = 600;
    o.first_row = 1.0f;
    o.last_row = 600.0f;
    o.first_column = from;
    o.last_column = to;
    return o;
}

SecondOpinion hot(SecondOpinion o) {
    o.peak_column_hot = true;
    return o;
}

SecondOpinion several(SecondOpinion o) {
    o.several_lines = true;
    return o;
}

SecondOpinion no_fit() { return SecondOpinion{}; }

struct WarningCase {
    const char* name;
    run::SearchTrace trace;
    std::int32_t width;
    std::int32_t unturned_peak;
    SecondOpinion fit;
    const char* expected;
};

TEST(Warnings, EachWordOnItsCase) {
    // Peaks 40 at 1.0 and lower either side: a bracket [0.9, 1.1].
    const auto good = [](std::int32_t column = 30) {
        return make_trace(2, {{0.9f, 30, 1}, {1.0f, 40, 2}, {1.1f, 35, 3}}, column);
    };
    const WarningCase table[] = {
        {"nothing to say", good(), 60, 20, fit_of(1.05f, 0.01f), ""},
        {"strip cut by the first column", good(15), 60, 20, fit_of(1.0f, 0.01f), "column-at-edge"},
        {"strip just clear of the first column", good(16), 60, 20, fit_of(1.0f, 0.01f), ""},
        {"brightest column is the last", good(60), 60, 20, no_fit(), "column-at-edge;no-line"},
        {"feature as wide as the margin", good(57), 60, 20, fit_of(1.0f, 0.01f, 3.0f), ""},
        {"feature wider than the margin", good(57), 60, 20, fit_of(1.0f, 0.01f, 3.5f), "column-at-edge"},
        {"no turn above the unturned peak", good(), 60, 40, fit_of(1.0f, 0.01f), "flat"},
        {"open low side", make_trace(1, {{1.0f, 40, 1}, {1.1f, 35, 2}}), 60, 20, fit_of(1.05f, 0.01f),
         "open-range"},
        {"bracket wider than the limit", make_trace(2, {{0.7f, 30, 1}, {1.0f, 40, 2}, {1.3f, 35, 3}}), 60, 20,
         fit_of(1.0f, 0.01f), "wide-range"},
        {"bracket as wide as the limit", make_trace(2, {{0.75f, 30, 1}, {1.0f, 40, 2}, {1.25f, 35, 3}}), 60, 20,
         fit_of(1.0f, 0.01f), ""},
        {"no line", good(), 60, 20, no_fit(), "no-line"},
        // 1.1 + 3 * 0.01 + 0.05 = 1.18 is as far as the fit may stand.
        {"fit beyond the bracket and its errors", good(), 60, 20, fit_of(1.19f, 0.01f), "disagrees"},
        {"fit beyond the bracket, within its errors", good(), 60, 20, fit_of(1.17f, 0.01f), ""},
        {"fit below the bracket", good(), 60, 20, fit_of(0.5f, 0.05f), "disagrees"},
        {"a loose fit is allowed further", good(), 60, 20, fit_of(0.5f, 0.2f), ""},
        {"every word at once", make_trace(1, {{1.0f, 40, 1}, {1.6f, 35, 2}}, 12), 60, 50, no_fit(),
         "column-at-edge;flat;open-range;no-line"},
        // An open side allows the fit anything; the angle itself, far from it, does not.
        {"open side toward a near fit", make_trace(1, {{1.0f, 40, 1}, {1.1f, 35, 2}}), 60, 20, fit_of(0.85f, 0.01f),
         "open-range"},
        {"open side toward a far fit", make_trace(1, {{1.0f, 40, 1}, {1.1f, 35, 2}}), 60, 20, fit_of(-3.0f, 0.01f),
         "open-range;disagrees"},
        // Inside a wide bracket: 1.0 - 0.75 = 0.25 is beyond 3 * 0.01 + 0.2; 0.2 is not.
        {"angle far from a fit the bracket holds", make_trace(2, {{0.7f, 30, 1}, {1.0f, 40, 2}, {1.3f, 35, 3}}), 60,
         20, fit_of(0.75f, 0.01f), "wide-range;disagrees"},
        {"angle near a fit the bracket holds", make_trace(2, {{0.7f, 30, 1}, {1.0f, 40, 2}, {1.3f, 35, 3}}), 60, 20,
         fit_of(0.8f, 0.01f), "wide-range"},
        {"brightest column is hot", good(), 60, 20, hot(fit_of(1.0f, 0.01f)), "hot-column"},
        {"hot and no line", good(), 60, 20, hot(no_fit()), "hot-column;no-line"},
        // Column 30, a feature 3 wide: the line must come within 6 columns.
        {"line passes six columns away", good(), 60, 20, fit_of(1.0f, 0.01f, 3.0f, 20.0f, 24.0f), ""},
        {"line passes further away", good(), 60, 20, fit_of(1.0f, 0.01f, 3.0f, 20.0f, 23.9f), "elsewhere"},
        {"line crosses the column", good(), 60, 20, fit_of(1.0f, 0.01f, 3.0f, 40.0f, 10.0f), ""},
        {"line beyond on the other side", good(), 60, 20, fit_of(1.0f, 0.01f, 1.0f, 35.5f, 50.0f), "elsewhere"},
        {"several lines", good(), 60, 20, several(fit_of(1.0f, 0.01f)), "several-lines"},
        {"the new words in order", good(), 60, 20, several(hot(fit_of(0.5f, 0.01f, 3.0f, 50.0f, 55.0f))),
         "hot-column;disagrees;elsewhere;several-lines"},
        {"nothing measured", make_trace(0, {}, 0, run::SearchEnd::no_bright_column), 60, 0, no_fit(), "no-line"},
        {"no result", make_trace(0, {{1.0f, 0, 1}}, 30, run::SearchEnd::no_positive_peak), 60, 20,
         fit_of(1.0f, 0.01f), "flat"},
    };
    for (const WarningCase& c : table) {
        SCOPED_TRACE(c.name);
        const Bracket b = bracket(c.trace);
        SecondOpinion fit = c.fit;
        if (fit.angle && fit.first_column == 0.0f && fit.last_column == 0.0f)
            fit.first_column = fit.last_column = static_cast<float>(c.trace.outcome.peak_column);
        EXPECT_EQ(result::warnings_text(warnings({c.trace, b, fit, c.width, c.unturned_peak})), c.expected);
    }
}

// The example's slit with noise seeds 1 to 8: tilted 1.5 degrees, the search
// lands between -1.29 and -0.11 degrees; tilted 0.5, at -0.107 every time.
// The slit needs minus its tilt: `disagrees` on all sixteen. `flat` is
// checked against the whole image's brightest column mean.
TEST(Warnings, OnTheExamplesNoiseSeeds) {
    analysis::set_fp_environment();
    auto source = std::make_unique<image::Raster>();
    auto strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    auto rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    int flat_frames = 0;
    for (const double tilt : {1.5, 0.5}) {
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(::testing::Message() << "tilt " << tilt << " seed " << seed);
            slit_scene::Scene s;  // make_example 40 640 TILT SEED
            s.tilt_degrees = tilt;
            s.seed = seed;
            source->zero_rows(s.height);
            testing::load(s, *source);
            const run::SearchTrace trace = run::trace_search(*source, s.width, s.height, *strip, *rotated);
            ASSERT_EQ(trace.outcome.end, run::SearchEnd::result);
            EXPECT_GT(trace.outcome.degrees, -1.3f);
            const Assessment a = assess(*source, s.width, s.height, trace);
            ASSERT_TRUE(a.fit.angle.has_value());
            EXPECT_NEAR(*a.fit.angle, -tilt, 0.01);
            EXPECT_TRUE(a.warnings.has(Warning::disagrees)) << result::warnings_text(a.warnings);

            std::int32_t unturned = 0, column = 0;
            analysis::cmax(*source, s.width, s.height, unturned, column);
            const bool flat = std::none_of(trace.turns.begin(), trace.turns.end(),
                                           [&](const run::TracedTurn& t) { return t.peak > unturned; });
            EXPECT_EQ(a.warnings.has(Warning::flat), flat) << result::warnings_text(a.warnings);
            flat_frames += flat;
        }
    }
    // Both kinds occur, or the comparison above proves nothing.
    EXPECT_GT(flat_frames, 0);
    EXPECT_LT(flat_frames, 16);
}

// On both synthetic tables, a search more than 0.3 degrees off is blamed by
// `disagrees` or `elsewhere`; a hot brightest column is called so.
TEST(Warnings, BlameEveryFarSearchOfTheTables) {
    analysis::set_fp_environment();
    auto source = std::make_unique<image::Raster>();
    auto strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    auto rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    std::vector<slit_scene::TableFrame> table = slit_scene::slit_table();
    for (slit_scene::TableFrame& f : slit_scene::trap_table()) table.push_back(std::move(f));
    int far = 0, hot_elsewhere = 0;
    for (const slit_scene::TableFrame& f : table) {
        SCOPED_TRACE(f.name);
        source->zero_rows(image::capacity);
        testing::load(f.scene, *source);
        const run::SearchTrace trace =
            run::trace_search(*source, f.scene.width, f.scene.height, *strip, *rotated);
        const Assessment a = assess(*source, f.scene.width, f.scene.height, trace);
        const bool blamed = a.warnings.has(Warning::disagrees) || a.warnings.has(Warning::elsewhere);
        if (trace.outcome.end == run::SearchEnd::result && std::fabs(trace.outcome.degrees - f.upright_degrees) > 0.3) {
            ++far;
            EXPECT_TRUE(blamed) << result::warnings_text(a.warnings);
        }
        if (f.extra == slit_scene::Extra::hot_elsewhere && trace.outcome.peak_column == f.scene.hot_column + 1) {
            ++hot_elsewhere;
            EXPECT_TRUE(a.warnings.has(Warning::hot_column)) << result::warnings_text(a.warnings);
            EXPECT_TRUE(a.warnings.has(Warning::elsewhere)) << result::warnings_text(a.warnings);
        }
    }
    EXPECT_GT(far, 0);
    EXPECT_GT(hot_elsewhere, 0);
}

std::string file_text(const std::string& relative) {
    std::ifstream in(std::string(ANGLEROT_SOURCE_DIR) + "/" + relative);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The words live in `warning_words`; the pages that list them follow it:
// docs/trust.md's table row by row in its order, the README and the man page
// name each.
TEST(Warnings, DocumentedAsTheTableHasThem) {
    const std::string trust = file_text("docs/trust.md"), readme = file_text("README.md"),
                      man = file_text("man/anglerot-batch.1.in");
    ASSERT_FALSE(trust.empty());
    std::size_t last = 0;
    for (const WarningWord& w : warning_words) {
        SCOPED_TRACE(w.word);
        const std::size_t row = trust.find("\n| `" + std::string(w.word) + "` |");
        ASSERT_NE(row, std::string::npos);
        EXPECT_GT(row, last);
        last = row;
        EXPECT_NE(readme.find("`" + std::string(w.word) + "`"), std::string::npos);
        std::string escaped;  // as roff writes a hyphen
        for (const char c : std::string(w.word)) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(".B " + escaped + "\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace anglerot::trust
