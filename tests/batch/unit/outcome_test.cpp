/*
 * Checks how the traces of one run become plain text: its output stream, its diagnostics, its wait
 * status and its angle file. The expected output is built with record_line from the formats in
 * records, so the tests hold no second copy of the layout. A scanner takes its text through feed,
 * in pieces of any size, and gets finish before its fields are read; a record receiver is attached
 * before the first feed. DiagnosticCollector has no such closing step: joined is read straight
 * after the last feed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "batch/pool/outcome.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::batch {
namespace {

namespace records = anglerot::text::records;

// The records as the program writes them, each with its line feed.
std::string reading() { return anglerot::text::record_line({records::reading}) + "\n"; }
std::string column(std::int32_t c) { return anglerot::text::record_line({records::peak_column, c}) + "\n"; }
std::string angle(float degrees) {
    return anglerot::text::record_line({records::angle, degrees, records::angle_unit}) + "\n";
}
std::string count(std::int32_t trials) { return anglerot::text::record_line({records::trial_count, trials}) + "\n"; }
// Drops the last character whatever it is, so the line passed in must still end in its line feed.
std::string without_line_feed(std::string line) { return line.substr(0, line.size() - 1); }

// The numbers are chosen to tell wrong methods apart. A scanner that kept the last column would
// report 31, and one that counted the angle records would report 4 trials, not 17.
const std::string normal_run = reading() + column(30) + angle(1.7188733f) + angle(2.57831f) + angle(0.8594366f) +
                               column(31) +  // never happens; only the first one counts
                               angle(-1.4502995f) + count(17);

TEST(OutputScanner, TakesTheFirstColumnAndTheFinalCountInAnyChunks) {
    // With chunks of one byte every record is spread over many calls of feed; with the whole text
    // one call holds them all. On the last round substr shortens the piece to what is left.
    for (std::size_t chunk : {normal_run.size(), std::size_t{1}, std::size_t{5}}) {
        OutputScanner scanner;
        for (std::size_t at = 0; at < normal_run.size(); at += chunk)
            scanner.feed(std::string_view(normal_run).substr(at, chunk));
        scanner.finish();
        EXPECT_EQ(scanner.column(), "30") << chunk;
        EXPECT_EQ(scanner.trials(), "17") << chunk;
    }
}

// With --report the scanner hands each record on: chunks, a last record
// without its line feed and an overlong line must not change which.
TEST(OutputScanner, PassesEveryRecordOnForTheReport) {
    // The temporary string of 500 digits lives until the end of this whole expression, so the view
    // into it stays valid while record_line builds its text.
    const std::string overlong = anglerot::text::record_line({records::angle, std::string_view(std::string(500, '1')),
                                                              records::angle_unit}) + "\n";
    // The overlong line stands before a good record, so 0.5 arrives only if the scanner picks up
    // again at the next line feed. That last record has no line feed, so nothing but finish can
    // tell that it is complete.
    const std::string output = normal_run + overlong + without_line_feed(angle(0.5f));
    for (std::size_t chunk : {output.size(), std::size_t{1}, std::size_t{7}}) {
        OutputScanner scanner;
        anglerot::report::AngleRecords angles;
        scanner.pass_records_to(&angles);
        for (std::size_t at = 0; at < output.size(); at += chunk) scanner.feed(std::string_view(output).substr(at, chunk));
        scanner.finish();
        EXPECT_EQ(angles.take(), (std::vector<std::string>{"1.7188733", "2.57831", "0.8594366", "-1.4502995", "0.5"}))
            << chunk;
    }
}

// An empty field means that no record was seen, which is why a count of zero must come out as "0".
// In the last case the angle after the count takes the count back.
TEST(OutputScanner, FieldsStayEmptyWhenTheRunEndedBeforeTheirRecord) {
    const struct {
        std::string output;
        std::string column;
        std::string trials;
    } cases[] = {
        {"", "", ""},
        {reading(), "", ""},
        {reading() + column(12) + angle(1.0f), "12", ""},
        {reading() + count(0), "", "0"},
        // A last record without its line feed still counts.
        {column(9) + without_line_feed(count(555)), "9", "555"},
        // The count must be the last record.
        {count(4) + angle(1.0f), "", ""},
    };
    for (const auto& c : cases) {
        OutputScanner scanner;
        scanner.feed(c.output);
        scanner.finish();
        EXPECT_EQ(scanner.column(), c.column) << c.output;
        EXPECT_EQ(scanner.trials(), c.trials) << c.output;
    }
}

TEST(OutputScanner, AVeryLongLineIsNeitherKeptNorMistakenForARecord) {
    OutputScanner scanner;
    scanner.feed(column(30));
    // The line starts just like a count of 17 and runs on with sevens. Cutting it to a buffer's
    // length and reading the rest would give a false count, so the whole line must be dropped.
    scanner.feed(without_line_feed(count(17)) + std::string(100000, '7') + "\n");
    scanner.finish();
    EXPECT_EQ(scanner.column(), "30");
    EXPECT_EQ(scanner.trials(), "");
}

TEST(Diagnostic, LinesJoinedWithBars) {
    const struct {
        std::string text;
        std::string joined;
    } cases[] = {
        {"", ""},
        {"one\n", "one"},
        {"At line 28 of file anglerot\nTraceback: not available\nRun-time error: No such file or directory\n",
         "At line 28 of file anglerot | Traceback: not available | Run-time error: No such file or directory"},
        {"no final line feed", "no final line feed"},
        {"a\n\nb\n", "a |  | b"},
    };
    for (const auto& c : cases) {
        DiagnosticCollector d;
        // The view covers only the loop variable, so the collector has to copy the character
        // before feed returns.
        for (char ch : c.text) d.feed(std::string_view(&ch, 1));
        EXPECT_EQ(d.joined(), c.joined);
    }
}

// The first feed leaves room for one byte, so the cap falls inside the second: y is kept, z and
// the line feed are lost. The note comes on top of the kept bytes and is not counted against the
// cap.
TEST(Diagnostic, KeepsAtMostTheCapAndSaysSo) {
    DiagnosticCollector d;
    d.feed(std::string(DiagnosticCollector::cap - 1, 'x'));
    d.feed("yz\n");
    const std::string joined = d.joined();
    EXPECT_EQ(joined, std::string(DiagnosticCollector::cap - 1, 'x') + "y [cut at 65536 bytes]");
}

// Runs body in a forked child and returns the raw status from waitpid, not yet an exit code;
// row_status does the decoding.
int status_of_child(void (*body)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        // Reached only if body returns. _exit skips the exit handlers and the stdio buffers copied
        // from the test process, and 99 differs from each expected code.
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(Status, ExitCodesAndSignalsOfRealChildren) {
    EXPECT_EQ(result::status_text(row_status(status_of_child([] { _exit(0); }))), "0");
    EXPECT_EQ(result::status_text(row_status(status_of_child([] { _exit(3); }))), "3");
    EXPECT_EQ(result::status_text(row_status(status_of_child([] { raise(SIGKILL); }))), "-9");
    EXPECT_EQ(result::status_text(row_status(status_of_child([] {
                  const rlimit no_core{0, 0};
                  setrlimit(RLIMIT_CORE, &no_core);  // the core flag is set all the same
                  // A handler set in the test process is inherited through fork and could catch
                  // the signal; the default action makes sure that it ends the child.
                  signal(SIGSEGV, SIG_DFL);
                  raise(SIGSEGV);
              }))),
              "-11");
}

// The text is passed through, not parsed: "1.E+7" keeps its form. Only the first line counts, with
// or without its line feed, and an empty file gives an empty angle.
TEST(Angle, AsTheResultFileHoldsItWithoutTheLeadingBlank) {
    EXPECT_EQ(angle_text(" -1.5040143\n"), "-1.5040143");
    EXPECT_EQ(angle_text(" 1.E+7\n"), "1.E+7");
    EXPECT_EQ(angle_text(""), "");
    EXPECT_EQ(angle_text(" 0.5"), "0.5");
    EXPECT_EQ(angle_text(" 2.\n 3.\n"), "2.");
}

}  // namespace
}  // namespace anglerot::batch
