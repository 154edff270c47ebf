// A frame's bytes as the pipeline reads them: whole into the workspace's
// memory, mapped when they cannot be, or (a plain grey map) a window at a
// time; a witness, when there is one, sees every byte as it arrives.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "image/file_memory.hpp"

namespace anglerot::pipeline {

// Sees a frame's bytes while they are still in the cache, to tell which
// bytes were measured (the batch hashes them; a second pass over a frame
// from memory would cost a tenth of its measurement).
class ReadWitness {
public:
    virtual ~ReadWitness() = default;
    // Before the first byte: false when `fd` cannot be followed (not a
    // regular file no larger than any frame).
    virtual bool follow(int fd) = 0;
    // The bytes the file held when followed: read no further.
    virtual std::size_t size() const = 0;
    // A piece read at `offset`; one at 0 starts over.
    virtual void piece(std::size_t offset, const char* bytes, std::size_t n) = 0;
    // The reading is over (or stopped): whatever it left is read through
    // `room`, and the identity is told.
    virtual void read_ended(std::span<char> room) = 0;
    // The bytes could not be followed: the identity is told by the file's name.
    virtual void unfollowed() = 0;
};

// The file open on `fd`, from its start, into `memory` (grown when too
// small). Nothing when it is not a regular file, is larger than any frame,
// grows while read, or a read fails; the witness, if any, has seen the
// pieces, and is told nothing.
std::optional<std::span<const char>> read_whole(int fd, image::FileMemory& memory, ReadWitness* witness);

// A file mapped whole, unmapped when this goes.
class Mapping {
public:
    // Maps the regular file on `fd`, every page at once (one fault per page
    // costs more than decoding it). `error` says why not.
    bool map(int fd, int& error);
    std::span<const char> bytes() const { return {static_cast<const char*>(bytes_), size_}; }
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();

private:
    void* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// What a grey map is read through, a window at a time: large enough that
// its reads cost no more than one read of the whole, small enough to stay
// in the cache.
inline constexpr std::size_t frame_window_bytes = 1024 * 1024;

}  // namespace anglerot::pipeline
