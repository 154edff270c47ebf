#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "batch/batch_error.hpp"
#include "batch/csv_output.hpp"
#include "temp_dir.hpp"

namespace batch {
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
    "file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version\r\n";
const std::string two_rows = header +
                             "a.pgm,0,-1.5040143,17,30,,/d/a.pgm,1,t,xxh3:1,v\r\n"
                             "\"b\nc.pgm\",2,,,,\"x | \"\"y\"\"\",\"/d/b\nc.pgm\",,,,v\r\n";

TEST(CsvOutput, ANewFileGetsTheHeaderThenRows) {
    TempDir dir;
    {
        CsvOutput out(dir / "out.csv");
        EXPECT_TRUE(out.done().empty());
        out.write_header_if_new();
        out.write_row(Row{"a.pgm", "0", "-1.5040143", "17", "30", "", "", "", "", "", ""});
    }
    EXPECT_EQ(read_file(dir / "out.csv"), header + "a.pgm,0,-1.5040143,17,30,,,,,,\r\n");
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
            out.write_row(Row{"g.pgm", "3", "", "", "", "z", "/d/g.pgm", "", "", "", "v"});
        }
        const std::string expected = (c.kept.empty() ? header : c.kept) + "g.pgm,3,,,,z,/d/g.pgm,,,,v\r\n";
        EXPECT_EQ(read_file(dir / "out.csv"), expected) << c.content;
    }
}

TEST(CsvOutput, RefusesAFileThatIsNotItsOwnAndLeavesItAlone) {
    const std::string cases[] = {
        "name,size\r\nx,1\r\n",                            // another header
        header + "a.pgm,0,1.\r\n",                          // too few fields
        "file,status,angle,trials,column,diagnostic\r\na.pgm,0,1.,1,10,\r\n",  // rows without fingerprints
        header + "a.pgm,zero,1.,1,10,,/a,,,,v\r\n",         // not a status
        header + "\"a\"b.pgm,0,1.,1,10,,/a,,,,v\r\nc,0,,,,,/c,,,,v\r\n",  // broken quoting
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
}  // namespace batch
