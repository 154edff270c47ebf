#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/plan/fingerprint.hpp"
#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

std::string pattern_bytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// The worker's fingerprint must be the one a resume computes from the path,
// or every frame would be measured again; sizes around the read pieces and the
// buffer's huge pages.
TEST(ReadWithFingerprint, HoldsTheFileAndTheFingerprintOfItsPath) {
    constexpr std::size_t piece = 256 * 1024, page = 2 * 1024 * 1024;
    const std::size_t sizes[] = {0, 1, 4095, piece - 1, piece, piece + 1, 3 * piece + 17, page - 1, page, page + 1};
    TempDir dir;
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string path = dir / ("frame" + std::to_string(size));
        const std::string bytes = pattern_bytes(size);
        write_file(path, bytes);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::optional<ReadFrame> read = read_with_fingerprint(fd);
        close(fd);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(std::string(read->data(), read->size()), bytes);
        EXPECT_EQ(read->fingerprint(), fingerprint_of(path));
        EXPECT_EQ(read->fingerprint().size, std::to_string(size));
    }
}

// A frame hashed as the loader reads it must get the fingerprint a resume
// computes from its path, however far the loader read, and however often it
// went back to the start.
TEST(PieceFingerprint, WhateverTheLoaderReadTheWholeFileIsHashed) {
    constexpr std::size_t size = 300 * 1024 + 7;
    TempDir dir;
    const std::string path = dir / "frame";
    const std::string bytes = pattern_bytes(size);
    write_file(path, bytes);
    struct Piece {
        std::size_t offset, length;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        bool whole;
    } cases[] = {
        {"nothing read", {}, true},
        {"a start", {{0, 1000}}, true},
        {"all of it", {{0, 200 * 1024}, {200 * 1024, size - 200 * 1024}}, true},
        {"a start, then from the start again", {{0, 5000}, {5000, 100}, {0, 4000}, {4000, 70000}}, true},
        {"a gap", {{0, 1000}, {2000, 1000}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        PieceFingerprint identity;
        ASSERT_TRUE(identity.follow(fd));
        EXPECT_EQ(identity.size(), size);
        for (const Piece& piece : c.pieces) identity.piece(piece.offset, bytes.data() + piece.offset, piece.length);
        char buffer[4096];
        const Fingerprint got = identity.finish(buffer, sizeof buffer);
        close(fd);
        EXPECT_EQ(got, c.whole ? fingerprint_of(path) : Fingerprint{});
    }
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    PieceFingerprint folder;
    EXPECT_FALSE(folder.follow(fd));
    close(fd);
}

TEST(ReadWithFingerprint, ReadsFromTheStartWhereverTheOffsetIs) {
    TempDir dir;
    const std::string path = dir / "frame";
    write_file(path, "P2\n2 1\n255\n1 2\n");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char skipped[4];
    ASSERT_EQ(read(fd, skipped, sizeof skipped), 4);
    const std::optional<ReadFrame> read = read_with_fingerprint(fd);
    close(fd);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::string(read->data(), read->size()), "P2\n2 1\n255\n1 2\n");
}

TEST(ReadWithFingerprint, LeavesAnythingButARegularFileToTheProgram) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], "P2\n", 3), 3);
    EXPECT_FALSE(read_with_fingerprint(pipe_fds[0]).has_value());
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    TempDir dir;
    const int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    EXPECT_FALSE(read_with_fingerprint(directory).has_value());
    close(directory);

    // Write-only: the program's own open reports it.
    const std::string path = dir / "write-only";
    write_file(path, "P2\n");
    const int write_only = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(write_only, 0);
    EXPECT_FALSE(read_with_fingerprint(write_only).has_value());
    close(write_only);
}

}  // namespace
}  // namespace anglerot::batch
