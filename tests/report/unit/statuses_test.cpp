// Every status a row can hold is named in the summary and in its section;
// none reads as unknown.
#include <gtest/gtest.h>

#include "result/status.hpp"

#include "fixtures.hpp"
#include "report/page.hpp"

namespace anglerot::report {
namespace {

using testing::count;

TEST(Statuses, EveryStatusOfTheTableIsRenderedWithItsMeaning) {
    std::vector<ImageRow> rows;
    for (const result::StatusMeaning& s : result::row_statuses) {
        const std::string status = s.text == result::any_signal_status ? "-9" : std::string(s.text);
        rows.push_back(testing::row_of("frame-" + status + ".pgm", status, status == "0" ? "-1.5" : ""));
    }
    ASSERT_EQ(rows.size(), 8u);  // 0 to 4 from the program; 5, 127 and signals from the batch
    const std::vector<Findings> findings(rows.size());
    const DetailPlan plan = plan_details(rows, {20, 15});
    const std::string html = page(rows, findings, plan, "1.0.0");
    for (const result::StatusMeaning& s : result::row_statuses) {
        SCOPED_TRACE(std::string(s.text));
        const std::string status = s.text == result::any_signal_status ? "-9" : std::string(s.text);
        const std::string meaning = result::status_meaning(testing::status_of(status));
        // Once in the summary's table, once in the image's section.
        EXPECT_EQ(count(html, "<td>" + status + "</td><td>" + meaning + "</td>"), 1u);
        EXPECT_EQ(count(html, "Status <b>" + status + "</b> (" + meaning + ")"), 1u);
    }
    EXPECT_EQ(count(html, "unknown status"), 0u);
}

}  // namespace
}  // namespace anglerot::report
