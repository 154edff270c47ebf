#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "batch/batch_error.hpp"
#include "batch/output/csv_output.hpp"
#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

// A row as its CSV fields give it.
FrameResult row_from(const std::vector<std::string>& fields) { return row_from_fields(fields).value(); }

std::string read_file(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

void write_file(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

// The form before the reason column, and the present one.
const std::string header_without_reason =
    "file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version,"
    "range_low,range_high,fit_angle,fit_error,warnings\r\n";
const std::string header =
    "file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version,"
    "range_low,range_high,fit_angle,fit_error,warnings,reason\r\n";
const std::string two_rows_without_reason = header_without_reason +
                             "a.pgm,0,-1.5040143,17,30,,/d/a.pgm,1,t,xxh3:1,v,-1.6,-1.4,-1.5,0.001,\r\n"
                             "\"b\nc.pgm\",2,,,,\"x | \"\"y\"\"\",\"/d/b\nc.pgm\",,,,v,,,,,\r\n";
const std::string two_rows = header +
                             "a.pgm,0,-1.5040143,17,30,,/d/a.pgm,1,t,xxh3:1,v,-1.6,-1.4,-1.5,0.001,,\r\n"
                             "\"b\nc.pgm\",2,,,,\"x | \"\"y\"\"\",\"/d/b\nc.pgm\",,,,v,,,,,,\r\n";

TEST(CsvOutput, ANewFileGetsTheHeaderThenRows) {
    TempDir dir;
    {
        CsvOutput out(dir / "out.csv");
        EXPECT_TRUE(out.done().empty());
        out.write_header_if_new();
        out.write_row(row_from({"a.pgm", "0", "-1.5040143", "17", "30", "", "", "", "", "", "", "", "", "", "", "flat"}));
        out.write_row(row_from({"b.pgm", "2", "", "", "", "x", "", "", "", "", "", "", "", "", "", "",
                          "b.pgm ends before row 3 of 4"}));
    }
    EXPECT_EQ(read_file(dir / "out.csv"), header + "a.pgm,0,-1.5040143,17,30,,,,,,,,,,,flat,\r\n"
                                                   "b.pgm,2,,,,x,,,,,,,,,,,b.pgm ends before row 3 of 4\r\n");
}

TEST(CsvOutput, ResumesFromTheRowsThereAndCutsATornLastRow) {
    const struct {
        std::string content;
        std::string kept;
        bool cut;
    } cases[] = {
        {"", "", false},
        {"file,sta", "", true},
        {header, header, false},
        {two_rows, two_rows, false},
        {two_rows + "d.pgm,0,1.", two_rows, true},
        {two_rows + "\"e\n", two_rows, true},
        {two_rows + "f.pgm,0,1.,1,10,\r", two_rows, true},
        {two_rows + std::string(40, '\0'), two_rows, true},  // a block the disk never got
        // Rows written before the reason column: kept, the file in the present form.
        {two_rows_without_reason, two_rows, false},
        {two_rows_without_reason + "d.pgm,0,1.", two_rows, true},
        {header_without_reason, header, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "out.csv", c.content);
        {
            CsvOutput out(dir / "out.csv");
            EXPECT_EQ(out.cut_torn_record(), c.cut) << c.content;
            if (c.kept == two_rows) {
                ASSERT_EQ(out.done().size(), 2u);
                EXPECT_TRUE(out.done().at("a.pgm"));
                EXPECT_FALSE(out.done().at("b\nc.pgm"));
            } else {
                EXPECT_TRUE(out.done().empty());
            }
            out.write_header_if_new();
            out.write_row(row_from({"g.pgm", "3", "", "", "", "z", "/d/g.pgm", "", "", "", "v", "", "", "", "", "", "r"}));
        }
        const std::string expected = (c.kept.empty() ? header : c.kept) + "g.pgm,3,,,,z,/d/g.pgm,,,,v,,,,,,r\r\n";
        EXPECT_EQ(read_file(dir / "out.csv"), expected) << c.content;
    }
}

// A frame killed by a signal was "signal N" before it was "-N": such a row
// is read, and the file comes back with every status a number, whether or
// not a row follows.
TEST(CsvOutput, AKilledRowOfTheOlderFormIsWrittenAnew) {
    const std::string killed = "k.pgm,signal 9,,,,,/d/k.pgm,,,,v,,,,,,the process was killed\r\n";
    const std::string rewritten = "k.pgm,-9,,,,,/d/k.pgm,,,,v,,,,,,the process was killed\r\n";
    const std::string killed_without_reason = "k.pgm,signal 9,,,,,/d/k.pgm,,,,v,,,,,\r\n";
    const std::string rewritten_without_reason = "k.pgm,-9,,,,,/d/k.pgm,,,,v,,,,,,\r\n";
    const struct {
        std::string content;
        std::string kept;
    } cases[] = {
        {header + killed, header + rewritten},
        {two_rows + killed, two_rows + rewritten},
        {header_without_reason + killed_without_reason, header + rewritten_without_reason},
        {header + rewritten, header + rewritten},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "out.csv", c.content);
        {
            CsvOutput out(dir / "out.csv");
            EXPECT_FALSE(out.done().at("k.pgm")) << c.content;
            out.write_header_if_new();
        }
        EXPECT_EQ(read_file(dir / "out.csv"), c.kept) << c.content;
    }
}

// The message names the first line that is not of this program's CSV, and
// what is wrong with it; the file is left as it was.
TEST(CsvOutput, RefusesAFileThatIsNotItsOwnAndLeavesItAlone) {
    std::string readme;
    for (int i = 0; i < 300; ++i) readme += i == 0 ? "# anglerot\n" : "Some text, with a comma.\n";
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {"name,size\r\nx,1\r\n", "line 1 is 'name,size', not its header"},
        // Many records in one read: still the first one's line.
        {readme, "line 1 is '# anglerot', not its header"},
        {header + "a.pgm,0,1.\r\n", "line 2 has 3 fields, not 17"},
        {"file,status,angle,trials,column,diagnostic\r\na.pgm,0,1.,1,10,\r\n", "do not say which bytes"},
        {"file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version\r\n"
         "a.pgm,0,1.,1,10,,/a,,,,v\r\n",
         "how far their angles can be trusted"},
        {header + "a.pgm,0,1.,1,10,,/a,,,,v\r\n", "line 2 has 11 fields, not 17"},
        {header_without_reason + "a.pgm,0,1.,1,10,,/a,,,,v,,,,,,\r\n", "line 2 has 17 fields, not 16"},
        {header + "a.pgm,zero,1.,1,10,,/a,,,,v,,,,,,\r\n", "line 2 has 'zero' where a status belongs"},
        {header + ",0,1.,1,10,,/a,,,,v,,,,,,\r\n", "line 2 names no file"},
        // Quoted line ends count: the record after two_rows starts on line 6.
        {two_rows + "\"a\"b.pgm,0,1.,1,10,,/a,,,,v,,,,,,\r\n", "line 6 breaks the CSV quoting rules"},
        {two_rows + "x\r\n", "line 6 has 1 field, not 17"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "out.csv", c.content);
        try {
            CsvOutput out(dir / "out.csv");
            ADD_FAILURE() << "taken: " << c.content;
        } catch (const BatchError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(read_file(dir / "out.csv"), c.content);
    }
}

TEST(CsvOutput, TwoBatchesCannotShareAFile) {
    TempDir dir;
    CsvOutput first(dir / "out.csv");
    EXPECT_THROW(CsvOutput{dir / "out.csv"}, BatchError);
}

TEST(CsvOutput, ARefusedWriteIsAnError) {
    CsvOutput full("/dev/full");
    EXPECT_TRUE(full.done().empty());
    EXPECT_THROW(full.write_header_if_new(), BatchError);
}

}  // namespace
}  // namespace anglerot::batch

namespace anglerot::batch {
namespace {

FrameResult row_of(const std::string& name, const std::string& status, const std::string& hash) {
    return row_from({name + ".pgm", status, "", "", "", "", "/d/" + name + ".pgm", "1", "t", hash, "v", "", "", "", "", "", ""});
}

std::string text_of(const std::vector<FrameResult>& rows) {
    std::string text;
    append_header(text);
    for (const FrameResult& r : rows) append_row(text, r);
    return text;
}

// A frame keeps one row: a new measurement replaces the old row where it is,
// a file holding two rows of a frame keeps the later one, and the end puts
// the rows in the order asked, other frames' rows after them.
TEST(CsvOutput, OneRowPerFrameInTheOrderAsked) {
    TempDir dir;
    write_file(dir / "out.csv", text_of({row_of("a", "0", "h1"), row_of("b", "2", "h1"), row_of("a", "0", "h2")}));
    {
        CsvOutput out(dir / "out.csv");
        ASSERT_NE(out.row_for("/d/a.pgm"), nullptr);
        EXPECT_EQ(out.row_for("/d/a.pgm")->identity.bytes.content_hash, "h2");
        out.write_row(row_of("c", "0", "h1"));
        out.write_row(row_of("b", "0", "h3"));
        // Never two rows of b, even before the end.
        EXPECT_EQ(read_file(dir / "out.csv"),
                  text_of({row_of("a", "0", "h2"), row_of("b", "0", "h3"), row_of("c", "0", "h1")}));
        out.finish({"/d/c.pgm", "/d/b.pgm"});
    }
    EXPECT_EQ(read_file(dir / "out.csv"),
              text_of({row_of("c", "0", "h1"), row_of("b", "0", "h3"), row_of("a", "0", "h2")}));
    // Nothing hidden is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace anglerot::batch
