#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/plan/fingerprint.hpp"
#include "batch/worker/hashing_witness.hpp"
#include "image/file_memory.hpp"
#include "pipeline/frame_bytes.hpp"
#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

// The file's bytes read whole, as the pipeline reads a frame, and what a
// hashing witness of that read told.
struct WitnessedRead {
    std::optional<std::string> bytes;
    std::optional<Fingerprint> told;
};

WitnessedRead read_witnessed(int fd, const std::string& name) {
    WitnessedRead out;
    HashingWitness witness(name.c_str(), [&out](const Fingerprint& f) { out.told = f; });
    image::FileMemory memory;
    const bool followed = witness.follow(fd);
    const auto bytes = pipeline::read_whole(fd, memory, followed ? &witness : nullptr);
    if (!bytes) return out;
    out.bytes = std::string(bytes->data(), bytes->size());
    if (followed) witness.read_ended({});
    return out;
}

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
TEST(WitnessedRead, HoldsTheFileAndTheFingerprintOfItsPath) {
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
        const WitnessedRead read = read_witnessed(fd, path);
        close(fd);
        ASSERT_TRUE(read.bytes.has_value());
        EXPECT_EQ(*read.bytes, bytes);
        ASSERT_TRUE(read.told.has_value());
        EXPECT_EQ(*read.told, fingerprint_of(path));
        EXPECT_EQ(read.told->size, std::to_string(size));
    }
}

// A frame hashed as the loader reads it must get the fingerprint a resume
// computes from its path, however far the loader read, and however often it
// went back to the start.
TEST(HashingWitness, WhateverTheLoaderReadTheWholeFileIsHashed) {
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
        std::optional<Fingerprint> got;
        // Told by name when the pieces break: the name is one that has no file.
        HashingWitness identity(c.whole ? path.c_str() : "/nonexistent/frame", [&got](const Fingerprint& f) { got = f; });
        ASSERT_TRUE(identity.follow(fd));
        EXPECT_EQ(identity.size(), size);
        for (const Piece& piece : c.pieces) identity.piece(piece.offset, bytes.data() + piece.offset, piece.length);
        EXPECT_TRUE(identity.owed());
        char buffer[4096];
        identity.read_ended(buffer);
        close(fd);
        EXPECT_FALSE(identity.owed());
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.whole ? fingerprint_of(path) : Fingerprint{});
    }
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    HashingWitness folder(dir.path().c_str(), [](const Fingerprint&) {});
    EXPECT_FALSE(folder.follow(fd));
    close(fd);
}

TEST(WitnessedRead, ReadsFromTheStartWhereverTheOffsetIs) {
    TempDir dir;
    const std::string path = dir / "frame";
    write_file(path, "P2\n2 1\n255\n1 2\n");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char skipped[4];
    ASSERT_EQ(read(fd, skipped, sizeof skipped), 4);
    const WitnessedRead read = read_witnessed(fd, path);
    close(fd);
    ASSERT_TRUE(read.bytes.has_value());
    EXPECT_EQ(*read.bytes, "P2\n2 1\n255\n1 2\n");
}

TEST(WitnessedRead, LeavesAnythingButARegularFileToTheProgram) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], "P2\n", 3), 3);
    EXPECT_FALSE(read_witnessed(pipe_fds[0], "pipe").bytes.has_value());
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    TempDir dir;
    const int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    EXPECT_FALSE(read_witnessed(directory, dir.path()).bytes.has_value());
    close(directory);

    // Write-only: the program's own open reports it.
    const std::string path = dir / "write-only";
    write_file(path, "P2\n");
    const int write_only = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(write_only, 0);
    EXPECT_FALSE(read_witnessed(write_only, path).bytes.has_value());
    close(write_only);
}

}  // namespace
}  // namespace anglerot::batch
