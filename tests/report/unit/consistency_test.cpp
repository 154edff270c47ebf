// The check that the report's search is the run's search: an agreeing row
// passes, and every kind of forged difference is reported.
#include "report/consistency.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures.hpp"
#include "report/angle_records.hpp"

namespace anglerot::report {
namespace {

using testing::file_text;
using testing::source_path;

// The example's row as the batch makes it, with the angles the run printed.
ImageRow example_row() {
    // Status 0, the angle, 17 trials and column 30 are the values the forged cases below change
    // one at a time.
    ImageRow row = testing::row_of(source_path("examples/rotain.pgm"), "0", "-1.5040143", "17", "30");
    row.has_records = true;
    AngleRecords records;
    const std::string output = file_text(source_path("tests/e2e/cases/run-example-slit/expected.stdout"));
    for (std::size_t at = 0, end; at < output.size(); at = end + 1) {
        end = output.find('\n', at);
        records.record(std::string_view(output).substr(at, end - at));
    }
    row.printed_angles = records.take();
    return row;
}

// Looks for a part of a line, so a case names only the telling words of a message and other
// differences may be reported beside it.
bool mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(Consistency, TheRunsOwnRowsAgree) {
    testing::Rasters rasters;
    const ImageRow example = example_row();
    // An assertion, because the forged cases rely on this length: they change index 20 and expect
    // 36 angles after one is removed.
    ASSERT_EQ(example.printed_angles.size(), 37u);  // 17 trials and the probes of 10
    EXPECT_EQ(differences(example, rasters.measure(example)), std::vector<std::string>{});

    const std::string cases = "tests/e2e/cases/";
    // The two status 3 rows failed at different points: the dark image has no column and so no
    // trial count, while the image of height 33 has a count of 0. Both are measured again and must
    // agree.
    const ImageRow others[] = {
        testing::row_of(source_path(cases + "search-dark-image/rotain.pgm"), "3", "", "", "", "no column"),
        testing::row_of(source_path(cases + "search-height-33-makes-no-trial/rotain.pgm"), "3", "", "0", "", "no peak"),
        // Stopped before the search: nothing is read again, nothing compared.
        testing::row_of("/no/such/image.pgm", "2", "", "", "", "No such file or directory"),
        testing::row_of(source_path("examples/rotain.pgm"), "-9"),
    };
    // Each row is compared with findings made from that same row.
    for (const ImageRow& row : others) EXPECT_EQ(differences(row, rasters.measure(row)), std::vector<std::string>{}) << row.file;
}

TEST(Consistency, EveryForgedDifferenceIsReported) {
    testing::Rasters rasters;
    const ImageRow example = example_row();
    // Measured once from the honest row; the forged rows are all held against these findings, so a
    // reported difference comes from the forging alone.
    const Findings findings = rasters.measure(example);
    const struct {
        const char* what;
        std::function<void(ImageRow&)> forge;
        const char* reported;
    } cases[] = {
        {"another angle in rota.in", [](ImageRow& r) { r.angle = "-1.4502995"; }, "but the recomputed search chose trial "},
        {"trial count", [](ImageRow& r) { r.trials = "16"; }, "counted '16' trials"},
        {"brightest column", [](ImageRow& r) { r.column = "31"; }, "brightest column is '31'"},
        {"failure status", [](ImageRow& r) { r.status = testing::status_of("3"); }, "status 3"},
        {"one printed angle", [](ImageRow& r) { r.printed_angles[20] = "0.1"; }, "turn 21: the run printed angle '0.1'"},
        {"a printed angle missing", [](ImageRow& r) { r.printed_angles.pop_back(); }, "printed 36 angles"},
        {"a resumed row's angle", [](ImageRow& r) { r.has_records = false; r.printed_angles.clear(); r.angle = "-1.5"; },
         "rota.in holds angle '-1.5'"},
    };
    // Each case starts from a fresh copy, so forgeries do not add up. Index 20 is reported as turn
    // 21 because messages count from one. The resumed row has no printed angles to compare, so its
    // difference has to be found in the angle of rota.in.
    for (const auto& c : cases) {
        ImageRow forged = example;
        c.forge(forged);
        const std::vector<std::string> found = differences(forged, findings);
        EXPECT_TRUE(mentions(found, c.reported)) << c.what << ": " << ::testing::PrintToString(found);
    }
    // An image the run measured but the report cannot read now.
    ImageRow gone = example;
    // The row still says status 0, unlike the missing image above whose status 2 ends the
    // comparison early. It is measured anew, since the earlier findings came from a file that
    // could be read.
    gone.file = "/no/such/image.pgm";
    EXPECT_TRUE(mentions(differences(gone, rasters.measure(gone)), "cannot be found now"));
}

TEST(Consistency, NamesInMessagesStayOnOneLine) {
    // Line feed, carriage return and the delete character each become one question mark, so the
    // name keeps its length.
    EXPECT_EQ(printable_name("a\nb\rc\x7f.pgm"), "a?b?c?.pgm");
}

}  // namespace
}  // namespace anglerot::report
