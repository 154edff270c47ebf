// Every status a row can hold is named in the summary and in its section;
// none reads as unknown.
#include "report/statuses.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "report/page.hpp"

namespace anglerot::report {
namespace {

using testing::count;

TEST(Statuses, EveryStatusOfTheTableIsRenderedWithItsMeaning) {
    std::vector<ImageRow> rows;
    for (const StatusMeaning& s : statuses()) {
        const std::string status = s.status == "signal N" ? "signal 9" : std::string(s.status);
        rows.push_back(testing::row_of("frame-" + status + ".pgm", status, status == "0" ? "-1.5" : ""));
    }
    ASSERT_EQ(rows.size(), 7u);  // 0 to 4 from the program, 5 and signals from the batch
    const std::vector<Findings> findings(rows.size());
    const DetailPlan plan = plan_details(rows, {20, 15});
    const std::string html = page(rows, findings, plan, "1.0.0");
    for (const StatusMeaning& s : statuses()) {
        SCOPED_TRACE(std::string(s.status));
        const std::string status = s.status == "signal N" ? "signal 9" : std::string(s.status);
        EXPECT_EQ(status_meaning(status), s.meaning);
        // Once in the summary's table, once in the image's section.
        EXPECT_EQ(count(html, "<td>" + status + "</td><td>" + std::string(s.meaning) + "</td>"), 1u);
        EXPECT_EQ(count(html, "Status <b>" + status + "</b> (" + std::string(s.meaning) + ")"), 1u);
    }
    EXPECT_EQ(count(html, "not a status of anglerot"), 0u);
}

TEST(Statuses, AStatusNoRowOfTheBatchHoldsSaysSo) {
    EXPECT_EQ(status_meaning("5"), std::string(statuses()[5].meaning));
    EXPECT_EQ(status_meaning("signal 15"), "killed by a signal");
    EXPECT_EQ(status_meaning("42"), "not a status of anglerot");
    EXPECT_EQ(status_meaning("signal"), "not a status of anglerot");
}

}  // namespace
}  // namespace anglerot::report
