// A failed row's reason names the user's file and where its reading stopped.
#include "batch/output/failure_reason.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

// The fault is a phrase to put after a file's name, and it is empty for a whole map. Values are
// counted against the width to find the row: 22 values at width 2 fill 11 rows, so the text ends
// before row 12. The case built with replace holds a 7, 31 blanks and a 7, two values where a row
// needs three, so it ends in row 1.
TEST(GreyMapFault, WhereTheTextStopsBeingAGreyMap) {
    // In the second case "3*0" is a repeat count that stands for three zeros, so with 1,2,3 it
    // makes the six values of a 3 by 2 map.
    const struct {
        std::string text;
        std::string fault;
    } cases[] = {
        {"P2\n3 2\n255\n1 2 3\n4 5 6\n", ""},
        {"P2 # a comment\n3 2 255 1,2,3 3*0\n", ""},  // list items as the program reads them
        {"", "is empty"},
        {"P7\nWIDTH 2\n", "is not a plain grey map: it starts with 'P7', not 'P2'"},
        {"\x89PNG", "is not a plain grey map: it starts with '\\x89P', not 'P2'"},
        {"P2", "is not a plain grey map: it starts with 'P2', not 'P2'"},
        {"P2\n3", "ends in its header, before its height"},
        {"P2\n3 2\n", "ends in its header, before its largest grey value"},
        {"P2\nthree 2\n255\n", "has 'three' where its width belongs"},
        {"P2\n3 0\n255\n", "has '0' where its height belongs"},
        {"P2\n3 400\n255\n", "ends before row 1 of 400"},
        {"P2\n3 400\n255\n" + std::string(33, '7').replace(1, 31, std::string(31, ' ')) + "\n", "ends in row 1 of 400"},
        {"P2\n2 400\n255\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22\n", "ends before row 12 of 400"},
        {"P2\n2 3\n255\n1 2\n3 x\n", "has 'x' in row 2 of 3, where a grey value belongs"},
    };
    for (const auto& c : cases) EXPECT_EQ(grey_map_fault(c.text), c.fault) << c.text;
}

// The ASSERT macros return from the function they stand in, so it has to return void; a failure
// here ends the helper, not the test that called it.
void write_file(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

TEST(FailureReason, FromTheStatusTheDiagnosticAndTheFile) {
    TempDir dir;
    const std::string short_map = dir / "short.pgm";
    const std::string colour = dir / "colour.ppm";
    // A 4 by 3 map needs twelve values and gets four, one full row, so its reading stops before
    // row 2 of 3.
    write_file(short_map, "P2\n4 3\n255\n1 2 3 4\n");
    write_file(colour, "P6\n1 1\n255\n\x01\x02\x03");
    // The program's output lines are joined by " | ", with the error in the last part. The file it
    // names is not the user's, so the expected reason takes its name from the path passed in.
    const std::string end_of_file = "At line 50 of file anglerot (Unit 27 \"rotain.pgm\") | Traceback: not available; "
                                    "run the program under a debugger for a call trace | Run-time error: End of file";
    // The status is weighed along with the file: short_map appears with five statuses, and its
    // missing rows are the reason only for status 2 with an end of file. Status 0 gives an empty
    // reason, although the same file is short.
    const struct {
        std::string file, status, diagnostic, reason;
    } cases[] = {
        {short_map, "0", "", ""},
        {short_map, "2", end_of_file, short_map + " ends before row 2 of 3"},
        {dir / "missing.pgm", "2", "Run-time error: No such file or directory",
         dir / "missing.pgm: No such file or directory"},
        {dir.path(), "2", "Run-time error: Is a directory", dir.path() + " is a directory, not a frame"},
        {colour, "5", "Frame not read (PNM): PPM file: not read (only grey maps are)",
         colour + " is not a grey map: it starts with 'P6'"},
        {dir / "x.png", "5", "Frame not read (PNG): bad CRC", dir / "x.png is a PNG frame its decoder refused: bad CRC"},
        {short_map, "signal 9", "", "the process measuring " + short_map + " was killed by signal 9 (Killed)"},
        {short_map, "1", "Operating system error: Cannot allocate memory | Memory allocation failed",
         "not enough memory to measure " + short_map},
        {short_map, "3", "Run-time error: No bright feature", short_map + " was read, but no bright feature"},
    };
    // The status goes through parse_status first; value() throws if a case holds text that is no
    // status.
    for (const auto& c : cases) EXPECT_EQ(failure_reason(c.file, result::parse_status(c.status).value(), c.diagnostic), c.reason) << c.status;
}

// A whole grey map the program still could not read, or a fault other than
// the one the program met: the program's own words.
TEST(FailureReason, OtherwiseTheProgramsWords) {
    TempDir dir;
    write_file(dir / "whole.pgm", "P2\n1 1\n255\n7\n");
    write_file(dir / "short.pgm", "P2\n4 3\n255\n1 2 3 4\n");
    write_file(dir / "bad.pgm", "P2\n2 1\n255\n1 x\n");
    // The fault found in the file must agree with the diagnostic. short.pgm is short but the
    // program met a bad integer, and bad.pgm holds an 'x' but the program met the end of the file,
    // so both fall back to the words after "Run-time error: ".
    const struct {
        std::string file, diagnostic, words;
    } cases[] = {
        {"whole.pgm", "At line 9 | Run-time error: Cannot write", "Cannot write"},
        {"short.pgm", "Run-time error: Bad integer for item 5 in list input", "Bad integer for item 5 in list input"},
        {"bad.pgm", "Run-time error: End of file", "End of file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_reason(dir / c.file, result::RowStatus::exited(2), c.diagnostic),
                  "the reading of " + (dir / c.file) + " stopped: " + c.words);
    // The same bad.pgm with a matching diagnostic: now the 'x' explains the bad integer, and the
    // reason names it and its row.
    EXPECT_EQ(failure_reason(dir / "bad.pgm", result::RowStatus::exited(2), "Run-time error: Bad integer for item 2 in list input"),
              (dir / "bad.pgm") + " has 'x' in row 1 of 1, where a grey value belongs");
}

}  // namespace
}  // namespace anglerot::batch
