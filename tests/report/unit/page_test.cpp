// The page as a whole: every row in the table however many there are, outside
// text escaped everywhere it appears, nothing that runs or loads.
#include "report/page.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace anglerot::report {
namespace {

using testing::count;

TEST(Page, EveryRowInBlocksOfTheTable) {
    const std::string hostile = "<img src=x onerror=alert(1)>.pgm";
    for (std::size_t images : {1, 499, 500, 501, 1001}) {
        std::vector<ImageRow> rows;
        for (std::size_t i = 0; i < images; ++i)
            rows.push_back(testing::row_of(i == images / 2 ? hostile : "frame-" + std::to_string(i) + ".pgm", "2", "",
                                           "", "", "Run-time error: <b>End of file</b>"));
        const std::vector<Findings> findings(rows.size());
        const DetailPlan plan = plan_details(rows, {20, 15});
        const std::string html = page(rows, findings, plan, "1.0.0");
        SCOPED_TRACE(images);
        EXPECT_EQ(count(html, "<div class=\"rows\">"), (images + 499) / 500);
        EXPECT_EQ(count(html, "<tr class=\"failed\"><td class=\"num\">"), images);
        EXPECT_EQ(count(html, "<section class=\"image\""), std::min<std::size_t>(images, 20));
        EXPECT_EQ(count(html, "<img src=x"), 0u);
        EXPECT_EQ(count(html, "<b>End"), 0u);
        EXPECT_GE(count(html, "&lt;img src=x onerror=alert(1)&gt;.pgm"), 1u);
        EXPECT_EQ(count(html, "<script"), 0u);
        // The policy is there, and it is the page's first http-equiv.
        const auto policy =
            html.find("http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:;");
        EXPECT_NE(policy, std::string::npos);
        EXPECT_EQ(policy, html.find("http-equiv"));
        EXPECT_TRUE(html.ends_with("</html>\n"));
    }
}

// A failed row's reason stands above its diagnostic, escaped; a row without
// one (measured, or kept from a CSV written before reasons) shows none.
TEST(Page, AFailedRowsReasonAboveItsDiagnostic) {
    std::vector<ImageRow> rows{testing::row_of("a.pgm", "2", "", "", "", "Run-time error: End of file"),
                               testing::row_of("b.pgm", "2", "", "", "", "Run-time error: End of file")};
    rows[0].reason = "a.pgm ends before row <12> of 400";
    const std::vector<Findings> findings(rows.size());
    const std::string html = page(rows, findings, plan_details(rows, {20, 15}), "1.0.0");
    const auto why = html.find("<p class=\"reason\">Why: a.pgm ends before row &lt;12&gt; of 400.</p>");
    ASSERT_NE(why, std::string::npos);
    EXPECT_NE(html.find("<pre class=\"diagnostic\">", why), std::string::npos);
    EXPECT_EQ(count(html, "<p class=\"reason\">"), 1u);
}

// The summary counts the angles outside fit_angle plus or minus three of its
// standard errors, among the rows that have a fit, and says which number to use.
TEST(Page, CountsAnglesOutsideTheFitsErrors) {
    struct Case {
        const char* angle;
        const char* fit;
        const char* error;
    };
    const Case cases[] = {
        {"1.0", "1.0", "0.01"},   // on the fit
        {"1.02", "1.0", "0.01"},  // within three errors
        {"1.04", "1.0", "0.01"},  // beyond
        {"-0.5", "1.0", "0.2"},   // far below
        {"2.0", "", ""},          // no fit: not counted either way
    };
    std::vector<ImageRow> rows;
    for (const Case& c : cases) {
        ImageRow row = testing::row_of("frame.pgm", "0", c.angle, "8", "30");
        row.trust.fit_angle = c.fit;
        row.trust.fit_error = c.error;
        row.trust.warnings = testing::warnings_of(*c.fit ? "" : "no-line");
        rows.push_back(row);
    }
    const std::vector<Findings> findings(rows.size());
    const std::string html = page(rows, findings, plan_details(rows, {20, 15}), "1.0.0");
    EXPECT_EQ(count(html, "angle outside fit_angle &#177; 3 standard errors</td><td class=\"num\">2 of 4<"), 1u);
    EXPECT_EQ(count(html, "Which number to report: fit_angle &#177; fit_error"), 1u);
    // The table of all images leads with the fit beside the method's angle.
    EXPECT_EQ(count(html, "<td class=\"num fit\">1.0 &#177; 0.01</td>"), 3u);
    EXPECT_EQ(count(html, "<td class=\"num fit\"></td>"), 1u);
}

}  // namespace
}  // namespace anglerot::report