#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "batch/outcome.hpp"

namespace batch {
namespace {

const std::string normal_run =
    " Reading AOD data...\n"
    " Colonne maximale= 30\n"
    " Angle recu =  1.7188733  deg.\n"
    " Angle recu =  2.57831  deg.\n"
    " Angle recu =  0.8594366  deg.\n"
    " Colonne maximale= 31\n"  // never happens; only the first one counts
    " Angle recu =  -1.4502995  deg.\n"
    " Le nombre d'iterations pour converger= 17\n";

TEST(OutputScanner, TakesTheFirstColumnAndTheFinalCountInAnyChunks) {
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
    const std::string output = normal_run + " Angle recu =  " + std::string(500, '1') + "  deg.\n Angle recu =  0.5  deg.";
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

TEST(OutputScanner, FieldsStayEmptyWhenTheRunEndedBeforeTheirRecord) {
    const struct {
        std::string output;
        std::string column;
        std::string trials;
    } cases[] = {
        {"", "", ""},
        {" Reading AOD data...\n", "", ""},
        {" Reading AOD data...\n Colonne maximale= 12\n Angle recu =  1.  deg.\n", "12", ""},
        {" Reading AOD data...\n Le nombre d'iterations pour converger= 0\n", "", "0"},
        // A last record without its line feed still counts.
        {" Colonne maximale= 9\n Le nombre d'iterations pour converger= 555", "9", "555"},
        // The count must be the last record.
        {" Le nombre d'iterations pour converger= 4\n Angle recu =  1.  deg.\n", "", ""},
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
    scanner.feed(" Colonne maximale= 30\n");
    scanner.feed(" Le nombre d'iterations pour converger= 17" + std::string(100000, '7') + "\n");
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
        for (char ch : c.text) d.feed(std::string_view(&ch, 1));
        EXPECT_EQ(d.joined(), c.joined);
    }
}

TEST(Diagnostic, KeepsAtMostTheCapAndSaysSo) {
    DiagnosticCollector d;
    d.feed(std::string(DiagnosticCollector::cap - 1, 'x'));
    d.feed("yz\n");
    const std::string joined = d.joined();
    EXPECT_EQ(joined, std::string(DiagnosticCollector::cap - 1, 'x') + "y [cut at 65536 bytes]");
}

int status_of_child(void (*body)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(Status, ExitCodesAndSignalsOfRealChildren) {
    EXPECT_EQ(status_text(status_of_child([] { _exit(0); })), "0");
    EXPECT_EQ(status_text(status_of_child([] { _exit(3); })), "3");
    EXPECT_EQ(status_text(status_of_child([] { raise(SIGKILL); })), "signal 9");
    EXPECT_EQ(status_text(status_of_child([] {
                  const rlimit no_core{0, 0};
                  setrlimit(RLIMIT_CORE, &no_core);  // the core flag is set all the same
                  signal(SIGSEGV, SIG_DFL);
                  raise(SIGSEGV);
              })),
              "signal 11");
}

TEST(Angle, AsTheResultFileHoldsItWithoutTheLeadingBlank) {
    EXPECT_EQ(angle_text(" -1.5040143\n"), "-1.5040143");
    EXPECT_EQ(angle_text(" 1.E+7\n"), "1.E+7");
    EXPECT_EQ(angle_text(""), "");
    EXPECT_EQ(angle_text(" 0.5"), "0.5");
    EXPECT_EQ(angle_text(" 2.\n 3.\n"), "2.");
}

}  // namespace
}  // namespace batch
