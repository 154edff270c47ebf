// One rule for what a frame is, whichever way the batch meets the file.
#include "batch/plan/frame_rule.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// The rule takes an open directory and a name inside it. Bytes decide where the name does not end
// the matter: "P2is" starts like a grey map but runs on into letters, so it is another format. A
// leading dot wins over both, since .hidden.pgm has a good name and a good header and is still
// left out.
TEST(FrameRule, ByNameOrByContent) {
    TempDir dir;
    write_file(dir / "a.pgm", "not even a header");  // the name is enough
    write_file(dir / "plain", "P2\n1 1\n255\n7\n");
    write_file(dir / "binary.raw", std::string("P5\n1 1\n255\n\x07", 12));
    // The length is given because the bytes hold NULs, at which a plain literal would end. The
    // TIFF header below needs this too.
    write_file(dir / "shot", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    write_file(dir / "scan.TIF", std::string("MM\0*\0\0\0\x08", 8));
    write_file(dir / "sky.fit", "SIMPLE  =                    T");
    write_file(dir / "notes.txt", "P2is not a header\n");
    write_file(dir / ".hidden.pgm", "P2\n1 1\n255\n7\n");
    mkfifo((dir / "pipe").c_str(), 0644);
    mkdir((dir / "sub").c_str(), 0755);
    // The names are looked up relative to this descriptor, so it stays open until the last case is
    // done.
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const struct {
        std::string name;
        NotAFrame expected;
    } cases[] = {
        {"a.pgm", NotAFrame::no},           {"plain", NotAFrame::no},
        {"binary.raw", NotAFrame::no},      {"shot", NotAFrame::no},
        {"scan.TIF", NotAFrame::no},        {"sky.fit", NotAFrame::no},
        {"notes.txt", NotAFrame::other_format}, {".hidden.pgm", NotAFrame::hidden},
        {"pipe", NotAFrame::not_regular},   {"sub", NotAFrame::not_regular},
        {"gone", NotAFrame::missing},
    };
    for (const auto& c : cases) EXPECT_EQ(not_a_frame(fd, c.name), c.expected) << c.name;
    close(fd);
}

}  // namespace
}  // namespace anglerot::batch
