// Every status a row can hold is named in the summary and in its section;
// none reads as unknown.
#include "report/row_status.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "report/page.hpp"

namespace anglerot::report {
namespace {

using testing::count;

TEST(Statuses, EveryStatusOfTheTableIsRenderedWithItsMeaning) {
    std::vector<ImageRow> rows;
    for (const StatusMeaning& s : row_statuses) {
        const std::string status = s.status == any_signal_status ? "signal 9" : std::string(s.status);
        rows.push_back(testing::row_of("frame-" + status + ".pgm", status, status == "0" ? "-1.5" : ""));
    }
    ASSERT_EQ(rows.size(), 7u);  // 0 to 4 from the program, 5 and signals from the batch
    const std::vector<Findings> findings(rows.size());
    const DetailPlan plan = plan_details(rows, {20, 15});
    const std::string html = page(rows, findings, plan, "1.0.0");
    for (const StatusMeaning& s : row_statuses) {
        SCOPED_TRACE(std::string(s.status));
        const std::string status = s.status == any_signal_status ? "signal 9" : std::string(s.status);
        const std::string meaning = status_meaning(status);
        // Once in the summary's table, once in the image's section.
        EXPECT_EQ(count(html, "<td>" + status + "</td><td>" + meaning + "</td>"), 1u);
        EXPECT_EQ(count(html, "Status <b>" + status + "</b> (" + meaning + ")"), 1u);
    }
    EXPECT_EQ(count(html, "unknown status"), 0u);
}

}  // namespace
}  // namespace anglerot::report
