/*
 * Checks that status_meaning agrees with the row_statuses table, puts a signal's number into its
 * text, and takes no near miss such as a stray blank or zero.
 */
#include "report/row_status.hpp"

#include <gtest/gtest.h>

namespace anglerot::report {
namespace {

TEST(RowStatus, EveryStatusOfTheTableHasItsMeaning) {
    for (const StatusMeaning& s : row_statuses) {
        // Stands for a family of texts, so it is tested below with real numbers.
        if (s.status == any_signal_status) continue;
        EXPECT_EQ(status_meaning(s.status), s.meaning) << s.status;
    }
}

TEST(RowStatus, ASignalNamesItsNumber) {
    EXPECT_EQ(status_meaning("signal 9"), "killed by signal 9");
    EXPECT_EQ(status_meaning("signal 11"), "killed by signal 11");
}

TEST(RowStatus, AnythingElseIsUnknown) {
    for (const char* status : {"", "6", "00", "signal ", "signal N", "signal 9x", " 0"})
        EXPECT_EQ(status_meaning(status), "unknown status") << '"' << status << '"';
}

}  // namespace
}  // namespace anglerot::report
