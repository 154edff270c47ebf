#pragma once
// A frame's identity: where it really lives and which bytes it holds. Rows
// are matched by these, never by the path as it was typed.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/file_memory.hpp"

namespace anglerot::batch {

struct Fingerprint {
    std::string size;          // bytes, in decimal
    std::string mtime;         // UTC, ISO 8601 with nanoseconds
    std::string content_hash;  // "xxh3:" and 16 hex digits
    bool operator==(const Fingerprint&) const = default;
};

// `path` with symbolic links, "." and ".." resolved; for a path that does not
// resolve (a missing file, a dangling link), its absolute form with "." and
// ".." removed by name. `cwd` is absolute.
std::string canonical_path(const std::string& path, const std::string& cwd);

// The fingerprint of a readable regular file (opened read-only); empty
// fields for anything else, so that a missing file matches a missing file.
Fingerprint fingerprint_of(const std::string& path);

// Copies the regular file `source` to `name` in the directory `dir_fd`
// (read-only for its owner) and fingerprints the very bytes copied. Returns
// nothing, with nothing made, when `source` is not a readable regular file.
// Throws BatchError when the copy cannot be written.
std::optional<Fingerprint> copy_with_fingerprint(const std::string& source, int dir_fd, const char* name);

// A regular file's bytes, read whole into memory of their own and hashed a
// piece at a time as each arrives, while it is still in the cache: a second
// pass over a frame from memory would cost a tenth of its measurement.
class ReadFrame {
  public:
    const char* data() const { return memory_.bytes(); }
    std::size_t size() const { return size_; }
    const Fingerprint& fingerprint() const { return fingerprint_; }
    // The memory back, for the next frame to be read into.
    image::FileMemory take_memory() { return std::move(memory_); }

  private:
    friend std::optional<ReadFrame> read_with_fingerprint(int fd, image::FileMemory& spare);
    image::FileMemory memory_;
    std::size_t size_ = 0;
    Fingerprint fingerprint_;
};

// Reads the regular file open on `fd` from its start. Nothing when it is not
// a regular file, is larger than any frame (beyond a reason to read it
// whole), grows while it is read, or a read fails: the caller then maps it
// and fingerprints it by its path.
std::optional<ReadFrame> read_with_fingerprint(int fd);
// The same into `spare` when it is large enough (a worker keeps its memory
// from one frame to the next: fresh pages cost more than the reading), into
// fresh memory otherwise; `spare` keeps the memory when nothing is returned.
std::optional<ReadFrame> read_with_fingerprint(int fd, image::FileMemory& spare);

// The fingerprint of a regular file that someone else reads in pieces (the
// loader, a window at a time): each piece is hashed as it arrives, while it
// is still in the cache, and whatever the reader left is read at the end.
class PieceFingerprint {
  public:
    PieceFingerprint();
    ~PieceFingerprint();
    PieceFingerprint(const PieceFingerprint&) = delete;
    PieceFingerprint& operator=(const PieceFingerprint&) = delete;

    // False, nothing followed, unless `fd` is a regular file no larger than
    // any frame.
    bool follow(int fd);
    // The bytes the file held when followed: read no further.
    std::size_t size() const { return size_; }
    // A piece read at `offset`; one at 0 starts over (the reader went back
    // to the start).
    void piece(std::size_t offset, const char* bytes, std::size_t n);
    // Reads and hashes the rest through `buffer`. Empty fields when a read
    // fails or the pieces did not follow one another.
    Fingerprint finish(char* buffer, std::size_t room);

  private:
    struct Hash;
    std::unique_ptr<Hash> hash_;
    int fd_ = -1;
    std::size_t size_ = 0;
    std::size_t next_ = 0;  // where the next piece must start
    bool broken_ = false;
    std::string mtime_;
};

// Keeps the first of the entries that are the same frame; `canonical` is
// filled with the identity of each kept entry.
void drop_same_frames(std::vector<std::string>& list, std::vector<std::string>& canonical, const std::string& cwd);

}  // namespace anglerot::batch
