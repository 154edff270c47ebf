/*
 * Checks how the batch's list of frames is built: add_path turns a path or a directory into
 * entries, read_list takes names from a descriptor, drop_duplicates removes repeats and shard_of
 * picks one share of the list. The folder tests work on real temporary trees with links, pipes and
 * subdirectories, and the list tests send their text through a pipe. Order is part of nearly each
 * expectation, because the shares are cut by position in the list.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "batch/batch_error.hpp"
#include "batch/plan/input_list.hpp"
#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

// Makes an empty file, so in the ImageFolder tests there is no content to go by and the name has
// to decide.
void touch(const std::string& path) { close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)); }

// b.pgm a.pgm B.pgm notes.txt .hidden.pgm fifo.pgm dangling.pgm sub/ (d.pgm, e.txt)
// x.pgm/ (y.pgm) link-to-sub -> sub
class ImageFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"b.pgm", "a.pgm", "B.pgm", "notes.txt", ".hidden.pgm", "\xc3\xa9t\xc3\xa9.pgm"})
            touch(dir / name);
        mkfifo((dir / "fifo.pgm").c_str(), 0644);
        symlink("missing.pgm", (dir / "dangling.pgm").c_str());
        mkdir((dir / "sub").c_str(), 0755);
        touch(dir / "sub/d.pgm");
        touch(dir / "sub/e.txt");
        mkdir((dir / "x.pgm").c_str(), 0755);
        touch(dir / "x.pgm/y.pgm");
        symlink("sub", (dir / "link-to-sub").c_str());
    }
    TempDir dir;
};

// Bytes order the names, not the rules of a language: 'B' is 0x42 and comes before 'a' at 0x61,
// and the accented name starts with 0xC3 and comes last. Without recursion the directory x.pgm is
// listed by its name like a file, as are the pipe and the dangling link, while sub is left out.
TEST_F(ImageFolder, ADirectoryStandsForItsImagesSortedByBytes) {
    std::vector<std::string> list;
    add_path(list, dir.path(), false);
    const std::string p = dir.path() + "/";
    EXPECT_EQ(list, (std::vector<std::string>{p + "B.pgm", p + "a.pgm", p + "b.pgm", p + "dangling.pgm",
                                              p + "fifo.pgm", p + "x.pgm", p + "\xc3\xa9t\xc3\xa9.pgm"}));
}

// A subdirectory's images stand where its own name sorts, so sub/d.pgm comes between fifo.pgm and
// x.pgm/y.pgm. Following link-to-sub would list d.pgm a second time under another path.
TEST_F(ImageFolder, RecursionPutsEachSubdirectoryInItsPlaceAndFollowsNoLinks) {
    std::vector<std::string> list;
    add_path(list, dir.path() + "/", true);  // a trailing slash is not doubled
    const std::string p = dir.path() + "/";
    EXPECT_EQ(list,
              (std::vector<std::string>{p + "B.pgm", p + "a.pgm", p + "b.pgm", p + "dangling.pgm", p + "fifo.pgm",
                                        p + "sub/d.pgm", p + "x.pgm/y.pgm", p + "\xc3\xa9t\xc3\xa9.pgm"}));
}

// A path that is not a directory is neither filtered nor checked: the text file and the missing
// file both stay in the list, and a relative path stays relative.
TEST_F(ImageFolder, AnythingElseIsTakenAsGiven) {
    std::vector<std::string> list;
    for (const std::string& path : {dir / "notes.txt", dir / "no such file", dir / "fifo.pgm", std::string("rel.pgm")})
        add_path(list, path, false);
    EXPECT_EQ(list, (std::vector<std::string>{dir / "notes.txt", dir / "no such file", dir / "fifo.pgm", "rel.pgm"}));
}

void write_file(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Frames are taken by their first bytes under any name; what is left out is
// said, by reason, with the first few names and the count of the rest.
TEST(FramesByContent, AnyNameIsTakenAndTheRestIsReported) {
    TempDir dir;
    write_file(dir / "FRAME01.PGM", "P2\n1 1\n255\n7\n");
    write_file(dir / "frame02.pnm", std::string("P5\n1 1\n255\n\x07", 12));
    write_file(dir / "shot", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    write_file(dir / "scan.TIF", std::string("MM\0*\0\0\0\x08", 8));
    write_file(dir / "sky.fit", "SIMPLE  =                    T");
    write_file(dir / "colour.ppm", "P6\n1 1\n255\n\x01\x02\x03");
    write_file(dir / "empty", "");
    // With the empty file these make seven files of no known format. The report names five of
    // them, empty and note0 to note3, and counts the other two.
    for (int i = 0; i < 6; ++i) write_file(dir / ("note" + std::to_string(i)), "P2is not a header\n");
    mkfifo((dir / "pipe").c_str(), 0644);

    std::vector<std::string> list;
    Skipped skipped;
    // Passing a Skipped collects what is left out. Its lines are grouped by reason, and the
    // wording changes between one file and several.
    add_path(list, dir.path(), false, &skipped);
    const std::string p = dir.path() + "/";
    EXPECT_EQ(list, (std::vector<std::string>{p + "FRAME01.PGM", p + "colour.ppm", p + "frame02.pnm",
                                              p + "scan.TIF", p + "shot", p + "sky.fit"}));
    EXPECT_EQ(skipped.lines(),
              (std::vector<std::string>{
                  "skipped 7 files of the directories given that are not frames of a format the batch reads: " + p +
                      "empty, " + p + "note0, " + p + "note1, " + p + "note2, " + p + "note3 and 2 more",
                  "skipped 1 file of the directories given that is not a regular file: " + p + "pipe"}));
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. The whole content is
// written before anyone reads, so it has to fit in the pipe's buffer.
std::vector<std::string> listed(const std::string& content, char separator) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
    // Without this close the reader would never see the end of the input and would wait for more.
    close(fds[1]);
    auto list = read_list(fds[0], separator, "test");
    close(fds[0]);
    return list;
}

// Empty items are dropped and a last item without a separator still counts. With NUL as the
// separator a line feed is part of the name. Empty input gives an empty list, not a list with one
// empty name.
TEST(ReadList, OnePathPerLineOrPerNulItem) {
    EXPECT_EQ(listed("a.pgm\n\nb c.pgm\nlast", '\n'), (std::vector<std::string>{"a.pgm", "b c.pgm", "last"}));
    EXPECT_EQ(listed(std::string("new\nline.pgm\0x,y.pgm\0\0", 20), '\0'),
              (std::vector<std::string>{"new\nline.pgm", "x,y.pgm"}));
    EXPECT_EQ(listed("", '\n'), std::vector<std::string>{});
}

TEST(ReadList, AnUnreadableListIsTheBatchsFailure) {
    const int fd = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // read() says EISDIR
    // An exception tells a failed read apart from an empty list, which is a valid result.
    EXPECT_THROW(read_list(fd, '\n', "a directory"), BatchError);
    close(fd);
}

// Paths are compared as text, so "a" and "./a" both stay although they name the same file.
TEST(Duplicates, FirstOccurrenceKeptInOrder) {
    std::vector<std::string> list{"c", "a", "c", "b", "a", "./a", "c"};
    drop_duplicates(list);
    EXPECT_EQ(list, (std::vector<std::string>{"c", "a", "b", "./a"}));
}

// Shards count from 1, and shard k of n takes the positions k - 1, k - 1 + n and so on: 2 of 3
// gives 1, 4, 7. For 12 of 12 the first position would be 11, past the end of ten items, so that
// share is empty.
TEST(Shard, ExampleOfTheSplit) {
    std::vector<std::string> list;
    for (int i = 0; i < 10; ++i) list.push_back(std::to_string(i));
    EXPECT_EQ(shard_of(list, 2, 3), (std::vector<std::string>{"1", "4", "7"}));
    EXPECT_EQ(shard_of(list, 1, 1), list);
    EXPECT_EQ(shard_of(list, 12, 12), std::vector<std::string>{});
}

TEST(Shard, ShardsAreDisjointOrderedAndCoverTheList) {
    for (std::size_t size = 0; size <= 23; ++size) {
        std::vector<std::string> list;
        for (std::size_t i = 0; i < size; ++i) list.push_back("img" + std::to_string(i));
        for (unsigned n = 1; n <= 8; ++n) {
            std::multiset<std::string> all;
            std::size_t largest = 0, smallest = size;
            for (unsigned k = 1; k <= n; ++k) {
                const auto part = shard_of(list, k, n);
                // Order means position in the list, not order of the text, which would put "img10"
                // before "img2".
                EXPECT_TRUE(std::is_sorted(part.begin(), part.end(), [&](const auto& a, const auto& b) {
                    return std::find(list.begin(), list.end(), a) < std::find(list.begin(), list.end(), b);
                }));
                all.insert(part.begin(), part.end());
                largest = std::max(largest, part.size());
                smallest = std::min(smallest, part.size());
            }
            // A multiset keeps repeats, so an item given to two shards shows up here as well as
            // one given to none.
            EXPECT_EQ(all, std::multiset<std::string>(list.begin(), list.end())) << size << " in " << n;
            // Shares differ by at most one item: ten items in three shards give 4, 3 and 3.
            EXPECT_LE(largest - smallest, 1u) << size << " in " << n;
        }
    }
}

}  // namespace
}  // namespace anglerot::batch

namespace anglerot::batch {
namespace {

// CR LF line ends leave no CR in the names; a NUL-separated list keeps every
// byte, a CR included.
TEST(ReadList, LineEndsOfEitherKind) {
    // In a line list a CR goes when it stands before the LF or at the very end of the input, and a
    // line of only a CR counts as empty. The length 14 in the last case is 6 + 1 + 6 bytes plus
    // the literal's own closing NUL, which ends the second name after its CR.
    const struct {
        std::string text;
        char separator;
        std::vector<std::string> paths;
    } cases[] = {
        {"a.pgm\r\nb c.pgm\r\n", '\n', {"a.pgm", "b c.pgm"}},
        {"a.pgm\r\nb.pgm", '\n', {"a.pgm", "b.pgm"}},
        {"a.pgm\nb.pgm\r", '\n', {"a.pgm", "b.pgm"}},
        {"\r\n\r\na.pgm\r\n", '\n', {"a.pgm"}},
        {std::string("a\r.pgm\0b.pgm\r", 14), '\0', {"a\r.pgm", "b.pgm\r"}},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
        close(fds[1]);
        EXPECT_EQ(read_list(fds[0], c.separator, "list"), c.paths) << c.text;
        close(fds[0]);
    }
}

}  // namespace
}  // namespace anglerot::batch
