// How far each angle can be trusted, as the page draws it: brackets as error
// bars and the fit as a second series on the batch's plot, the bracket as a
// band and the fit as a line on an image's search path, the tilt line through
// the bright feature, the warnings counted, and one text per number.
#include <gtest/gtest.h>

#include <regex>

#include "fixtures.hpp"
#include "report/batch_charts.hpp"
#include "report/consistency.hpp"
#include "report/image_charts.hpp"
#include "report/image_section.hpp"
#include "report/page.hpp"

namespace anglerot::report {
namespace {

using testing::count;

// Every match of `pattern`'s first group, in order.
std::vector<std::string> all(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

ImageRow trusted(std::string angle, std::string low, std::string high, std::string fit, std::string warnings) {
    ImageRow row = testing::row_of("f.pgm", "0", std::move(angle), "17", "30");
    row.trust.range_low = std::move(low);
    row.trust.range_high = std::move(high);
    row.trust.fit_angle = std::move(fit);
    row.trust.fit_error = row.trust.fit_angle.empty() ? "" : "0.0004";
    row.trust.warnings = testing::warnings_of(warnings);
    return row;
}

TEST(TrustMarks, AngleByImageDrawsBracketsAndFits) {
    const std::vector<ImageRow> rows = {
        trusted("-1.18", "-1.29", "-1.13", "-1.4999", "disagrees"),
        trusted("-0.97", "", "-0.86", "-1.4998", "open-range;disagrees"),  // open below
        trusted("-0.11", "-0.21", "", "", "open-range;no-line"),          // open above, no line
        trusted("-1.20", "-1.25", "-1.15", "-1.2001", ""),
        testing::row_of("bad.pgm", "2"),
    };
    const std::vector<std::string> ids(rows.size());
    const std::string svg = angle_by_image_chart(rows, spread_of({-1.18, -0.97, -0.11, -1.20}), ids);
    // A bar for each bracket, capped at each closed end; a dashed bar for each open side.
    EXPECT_EQ(count(svg, "<path class=\"range\" d=\""), 4u);
    EXPECT_EQ(count(svg, "<path class=\"range-open\" d=\""), 2u);
    const std::vector<std::string> bars = all(svg, "<path class=\"range\" d=\"([^\"]*)\"");
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(count(bars[0], "h-6"), 2u);
    EXPECT_EQ(count(bars[1], "h-6"), 1u);
    EXPECT_EQ(count(bars[2], "h-6"), 1u);
    // The fit: a diamond per image with a line, joined in input order.
    EXPECT_EQ(all(svg, "class=\"fit\"><title>([^<]*)</title>"),
              (std::vector<std::string>{"image 1: fit -1.4999 degrees", "image 2: fit -1.4998 degrees",
                                        "image 4: fit -1.2001 degrees"}));
    EXPECT_EQ(count(all(svg, "<path class=\"fit-line\" d=\"([^\"]*)\"").at(0), "L"), 2u);
    // The axis reaches the fits, which lie below every angle.
    const std::vector<std::string> ticks = all(svg, "text-anchor=\"end\">([^<]*)</text>");
    ASSERT_FALSE(ticks.empty());
    EXPECT_LE(std::stod(ticks.front()), -1.4);
    EXPECT_GE(ticks.size(), 5u);
    EXPECT_LE(ticks.size(), 8u);
    // Warned images are outlined and say why in their tooltip.
    EXPECT_EQ(count(svg, "class=\"angle warned\""), 3u);
    EXPECT_NE(svg.find("warned open-range, no-line"), std::string::npos);
    for (const char* legend : {"range the search's peaks allow", "second estimate"})
        EXPECT_NE(svg.find(legend), std::string::npos) << legend;

    // Rows without the trust columns draw and announce none of it.
    std::vector<ImageRow> plain = rows;
    for (ImageRow& row : plain) row.trust = {};
    const std::string bare = angle_by_image_chart(plain, spread_of({-1.18, -0.97, -0.11, -1.20}), ids);
    for (const char* absent : {"class=\"range", "class=\"fit", "second estimate", "warned"})
        EXPECT_EQ(bare.find(absent), std::string::npos) << absent;

    // A large batch: one path of each kind.
    const std::vector<ImageRow> many(1500, rows[1]);
    const std::string large = angle_by_image_chart(many, spread_of({-0.97}), std::vector<std::string>(many.size()));
    EXPECT_EQ(count(large, "class=\"range\""), 2u);  // the path and its legend mark
    EXPECT_EQ(count(large, "<path class=\"range-open\" d=\""), 1u);
    EXPECT_EQ(count(large, "<path class=\"fit-many\" d=\""), 1u);
}

TEST(TrustMarks, SummaryCountsWarningsAndKeepsTheAnglesTexts) {
    // The median is the middle angle, written as rota.in holds it.
    std::vector<ImageRow> rows = {trusted("-0.42971846", "-0.54", "-0.21", "-1.4983", "flat;disagrees"),
                                  trusted("-0.21485928", "-0.32", "-0.11", "-0.8996", "disagrees"),
                                  trusted("-0.42971838", "-0.54", "-0.32", "-0.4301", ""),
                                  trusted("-0.5", "", "-0.4", "", "open-range;no-line"),
                                  trusted("-0.43", "-0.54", "-0.32", "-0.4302", ""),
                                  // Kept from a CSV written before the trust columns.
                                  testing::row_of("old-1.pgm", "0", "-0.6", "17", "30"),
                                  testing::row_of("old-2.pgm", "0", "-0.15", "17", "30"),
                                  testing::row_of("bad.pgm", "3")};
    rows.back().trust.warnings = testing::warnings_of("no-line");  // a failed run's words are not counted
    const std::vector<Findings> findings(rows.size());
    const std::string html = page(rows, findings, plan_details(rows), "1.0.0");
    const std::string summary = html.substr(0, html.find("<section id=\"plots\">"));
    const std::string table = summary.substr(summary.find("<table class=\"warnings\">"));
    EXPECT_EQ(all(table, "<td>([a-z ]+)</td><td class=\"num\">"),
              (std::vector<std::string>{"without a warning", "with warnings", "rows from before the warnings"}));
    EXPECT_EQ(all(table, "<td class=\"num\">([0-9]+)</td>"), (std::vector<std::string>{"2", "3", "2", "1", "2", "1", "1"}));
    EXPECT_EQ(all(table, "<td class=\"word\">([a-z-]+)</td>"),
              (std::vector<std::string>{"flat", "disagrees", "open-range", "no-line"}));
    // Smallest, median and largest are angles: their rota.in texts.
    for (const char* text : {"<td class=\"num\">-0.6</td>", "<td class=\"num\">-0.42971846</td>",
                             "<td class=\"num\">-0.15</td>"})
        EXPECT_NE(summary.find(text), std::string::npos) << text;
    // Every image with a warning stands out, saying which.
    EXPECT_NE(summary.find("4 of 8 do"), std::string::npos);
    EXPECT_NE(html.find("Stands out: warned flat, disagrees."), std::string::npos);
    EXPECT_NE(html.find("The row holds no range, fit or warnings"), std::string::npos);
}

// The example, measured again, with a row whose angle is the chosen trial's
// but written with one more digit than the program prints.
struct Example : ::testing::Test {
    void SetUp() override {
        row = testing::row_of(testing::source_path("examples/rotain.pgm"), "0", "-1.50401430", "17", "30");
        f = rasters.measure(row, true);
        ASSERT_TRUE(f.searched);
        ASSERT_TRUE(f.pictures);
        chosen = chosen_turn(f.trace);
        ASSERT_NE(chosen, nullptr);
        // The nearest trials either side of the chosen one bound it.
        for (const run::TracedTurn& t : f.trace.turns) {
            if (t.kind != run::TurnKind::trial) continue;
            if (t.degrees < chosen->degrees && (below == nullptr || t.degrees > below->degrees)) below = &t;
            if (t.degrees > chosen->degrees && (above == nullptr || t.degrees < above->degrees)) above = &t;
        }
        ASSERT_NE(below, nullptr);
        ASSERT_NE(above, nullptr);
    }
    testing::Rasters rasters;
    ImageRow row;
    Findings f;
    const run::TracedTurn* chosen = nullptr;
    const run::TracedTurn* below = nullptr;
    const run::TracedTurn* above = nullptr;
};

// The horizontal place of the trial mark whose tooltip gives `degrees`.
std::string trial_x(const std::string& svg, const std::string& degrees) {
    const std::vector<std::string> x =
        all(svg, "<circle cx=\"([0-9.]+)\"[^>]*class=\"trial\"><title>turn [0-9]+, trial [0-9]+ \\(trial\\): " +
                     std::regex_replace(degrees, std::regex("[.]"), "[.]") + " degrees");
    return x.empty() ? "" : x.front();
}

TEST_F(Example, SearchPathShadesTheBracketAndMarksTheFit) {
    row.trust.range_low = real_text(below->degrees);
    row.trust.range_high = real_text(above->degrees);
    row.trust.fit_angle = "-1.4999";
    row.trust.fit_error = "0.0004";
    const std::string svg = search_path_chart("image-1", f, row);
    // The band runs from the mark of one bounding trial to the other's.
    const std::vector<std::string> band = all(svg, "<rect class=\"bracket\" x=\"([0-9.]+)\"");
    const std::vector<std::string> width = all(svg, "<rect class=\"bracket\" x=\"[0-9.]+\" y=\"[0-9.]+\" width=\"([0-9.]+)\"");
    ASSERT_EQ(band.size(), 1u);
    ASSERT_EQ(width.size(), 1u);
    const std::string low_x = trial_x(svg, row.trust.range_low.text()), high_x = trial_x(svg, row.trust.range_high.text());
    ASSERT_FALSE(low_x.empty());
    ASSERT_FALSE(high_x.empty());
    EXPECT_NEAR(std::stod(band[0]), std::stod(low_x), 0.011);
    EXPECT_NEAR(std::stod(band[0]) + std::stod(width[0]), std::stod(high_x), 0.021);
    EXPECT_EQ(count(svg, "<path class=\"fit-at\" d=\"M"), 1u);
    EXPECT_NE(svg.find("-1.4999 &#177; 0.0004 degrees"), std::string::npos);
    EXPECT_NE(svg.find("range the peaks allow: " + row.trust.range_low.text() + " to " + row.trust.range_high.text() + " degrees"),
              std::string::npos);

    // Open above: the band reaches the plot's right edge.
    row.trust.range_high = {};
    const std::string open = search_path_chart("image-1", f, row);
    const std::vector<std::string> open_x = all(open, "<rect class=\"bracket\" x=\"([0-9.]+)\"");
    const std::vector<std::string> open_width =
        all(open, "<rect class=\"bracket\" x=\"[0-9.]+\" y=\"[0-9.]+\" width=\"([0-9.]+)\"");
    ASSERT_EQ(open_x.size(), 1u);
    EXPECT_NEAR(std::stod(open_x[0]) + std::stod(open_width[0]), 520 - 24, 0.011);
    EXPECT_NE(open.find("range the peaks allow: " + row.trust.range_low.text() + " degrees and up (open above)"), std::string::npos);

    // No bracket, no fit: neither is drawn.
    row.trust.range_low = {};
    row.trust.fit_angle = {};
    row.trust.fit_error = {};
    const std::string none = search_path_chart("image-1", f, row);
    EXPECT_EQ(none.find("class=\"bracket\""), std::string::npos);
    EXPECT_EQ(none.find("class=\"fit-at\""), std::string::npos);
}

TEST_F(Example, TiltLinesCrossTheBrightFeatureAtMidHeight) {
    row.trust.fit_angle = "-1.4999";
    const std::string svg = marked_thumbnail("image-1", f, row);
    const double column = f.trace.outcome.peak_column - 0.5, middle = f.height / 2.0;
    for (const char* css : {"tilt", "fit-tilt"}) {
        const std::regex line(std::string("<path class=\"") + css + "\" d=\"M([-0-9.]+) 0L([-0-9.]+) ([0-9.]+)\"");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(svg, m, line)) << css;
        const double x0 = std::stod(m[1].str()), x1 = std::stod(m[2].str()), y1 = std::stod(m[3].str());
        EXPECT_DOUBLE_EQ(y1, f.height) << css;
        EXPECT_NEAR((x0 + x1) / 2, column, 0.01) << css;
        // Going down, a feature the turn stands upright by a negative angle
        // drifts right.
        EXPECT_GT(x1, x0) << css;
        EXPECT_NEAR((x1 - x0) / (2 * middle), std::tan(1.5 / 57.29577951308232), 0.002) << css;
    }
}

TEST_F(Example, TheChosenAngleReadsAsRotaInHoldsIt) {
    row.trust.range_low = real_text(below->degrees);
    row.trust.range_high = real_text(above->degrees);
    row.trust.warnings = testing::warnings_of("open-range;disagrees");
    const std::string html = image_section(1, "image-1", row, f, "");
    const std::string printed = real_text(chosen->degrees);
    ASSERT_NE(printed, row.angle);
    // Neither the program's shorter text of the chosen angle, nor any other.
    EXPECT_EQ(all(html, "(" + std::regex_replace(printed, std::regex("[.]"), "[.]") + ")[^0-9]").size(), 0u);
    EXPECT_GE(count(html, "-1.50401430"), 5u);  // the status, the search's end, its marks, its table row, the strip
    EXPECT_NE(html.find("chose trial " + std::to_string(f.trace.outcome.chosen) + " of " +
                        std::to_string(f.trace.outcome.trials) + ": -1.50401430 degrees"),
              std::string::npos);
    EXPECT_NE(html.find("<tr class=\"chosen\"><td>"), std::string::npos);
    EXPECT_NE(html.find("(-1.50401430 degrees)"), std::string::npos);
    // Each warning word with what it means.
    EXPECT_EQ(all(html, "<li><b>([a-z-]+)</b>: "), (std::vector<std::string>{"open-range", "disagrees"}));
    EXPECT_NE(html.find("brought in from outside the strip"), std::string::npos);
}

}  // namespace
}  // namespace anglerot::report
