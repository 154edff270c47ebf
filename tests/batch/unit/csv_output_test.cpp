#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "batch/batch_error.hpp"
#include "batch/csv_output.hpp"
#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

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

const std::string header =
    "file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version,"
    "range_low,range_high,fit_angle,fit_error,warnings\r\n";
const std::string two_rows = header +
                             "a.pgm,0,-1.5040143,17,30,,/d/a.pgm,1,t,xxh3:1,v,-1.6,-1.4,-1.5,0.001,\r\n"
                             "\"b\nc.pgm\",2,,,,\"x | \"\"y\"\"\",\"/d/b\nc.pgm\",,,,v,,,,,\r\n";

TEST(CsvOutput, ANewFileGetsTheHeaderThenRows) {
    TempDir dir;
    {
        CsvOutput out(dir / "out.csv");
        EXPECT_TRUE(out.done().empty());
        out.write_header_if_new();
        out.write_row(Row{"a.pgm", "0", "-1.5040143", "17", "30", "", "", "", "", "", "", "", "", "", "", "flat"});
    }
    EXPECT_EQ(read_file(dir / "out.csv"), header + "a.pgm,0,-1.5040143,17,30,,,,,,,,,,,flat\r\n");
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
            out.write_row(Row{"g.pgm", "3", "", "", "", "z", "/d/g.pgm", "", "", "", "v", "", "", "", "", ""});
        }
        const std::string expected = (c.kept.empty() ? header : c.kept) + "g.pgm,3,,,,z,/d/g.pgm,,,,v,,,,,\r\n";
        EXPECT_EQ(read_file(dir / "out.csv"), expected) << c.content;
    }
}

TEST(CsvOutput, RefusesAFileThatIsNotItsOwnAndLeavesItAlone) {
    const std::string cases[] = {
        "name,size\r\nx,1\r\n",                            // another header
        header + "a.pgm,0,1.\r\n",                          // too few fields
        "file,status,angle,trials,column,diagnostic\r\na.pgm,0,1.,1,10,\r\n",  // rows without fingerprints
        // rows without the trust columns
        "file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version\r\n"
        "a.pgm,0,1.,1,10,,/a,,,,v\r\n",
        header + "a.pgm,0,1.,1,10,,/a,,,,v\r\n",             // the old row under the new header
        header + "a.pgm,zero,1.,1,10,,/a,,,,v,,,,,\r\n",     // not a status
        header + "\"a\"b.pgm,0,1.,1,10,,/a,,,,v,,,,,\r\nc,0,,,,,/c,,,,v,,,,,\r\n",  // broken quoting
    };
    for (const std::string& content : cases) {
        TempDir dir;
        write_file(dir / "out.csv", content);
        EXPECT_THROW(CsvOutput{dir / "out.csv"}, BatchError) << content;
        EXPECT_EQ(read_file(dir / "out.csv"), content);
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

Row row_of(const std::string& name, const std::string& status, const std::string& hash) {
    return Row{name + ".pgm", status, "", "", "", "", "/d/" + name + ".pgm", "1", "t", hash, "v", "", "", "", "", ""};
}

std::string text_of(const std::vector<Row>& rows) {
    std::string text;
    append_header(text);
    for (const Row& r : rows) append_row(text, r);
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
        EXPECT_EQ(out.row_for("/d/a.pgm")->content_hash, "h2");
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
