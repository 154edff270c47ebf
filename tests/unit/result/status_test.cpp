/*
 * Checks that row statuses convert to text and back without loss, that the exit status and meaning
 * agree with the table, and that malformed text yields no status.
 */
#include "result/status.hpp"

#include <gtest/gtest.h>

namespace anglerot::result {
namespace {

TEST(RowStatus, EveryStatusOfTheTableReadsBackWithItsMeaning) {
    for (const StatusMeaning& s : row_statuses) {
        SCOPED_TRACE(std::string(s.text));
        // The killed entry covers any signal number, so 9 serves as a sample; the other entries
        // carry number 0.
        const RowStatus status = s.status == Status::killed ? RowStatus::killed_by(9) : RowStatus{s.status, 0};
        const std::string text = status_text(status);
        EXPECT_EQ(parse_status(text), status);
        // A killed row's text and meaning contain its signal number, as in "-9", so the fixed
        // table strings below cannot be compared with them.
        if (s.status == Status::killed) continue;
        EXPECT_EQ(text, s.text);
        EXPECT_EQ(RowStatus::exited(s.exit_status), status);
        EXPECT_EQ(status_meaning(status), s.meaning);
    }
}

TEST(RowStatus, ASignalNamesItsNumber) {
    EXPECT_EQ(status_text(RowStatus::killed_by(9)), "-9");
    EXPECT_EQ(status_meaning(RowStatus::killed_by(9)), "killed by signal 9");
    EXPECT_EQ(parse_status("-11"), RowStatus::killed_by(11));
    // The older form is still read, and known for what it is.
    EXPECT_EQ(parse_status("signal 11"), RowStatus::killed_by(11));
    EXPECT_TRUE(legacy_status("signal 11"));
    EXPECT_FALSE(legacy_status("-11"));
}

TEST(RowStatus, AnExitStatusOfNoEntryIsKeptButUnknown) {
    const RowStatus status = *parse_status("6");
    EXPECT_EQ(status, (RowStatus{Status::other_exit, 6}));
    EXPECT_EQ(status_text(status), "6");
    EXPECT_EQ(status_meaning(status), "unknown status");
}

TEST(RowStatus, TextThatIsNoStatus) {
    // Leading zeros, four digits, a plus sign and stray characters are each refused.
    for (const char* text : {"", "00", "1000", "signal ", "signal N", "signal 9x", " 0", "signal 09", "-", "-01", "--1", "-1000", "+1"})
        EXPECT_FALSE(parse_status(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace anglerot::result
