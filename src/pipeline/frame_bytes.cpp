/*
 * Reads a frame whole with positioned reads, or maps it for a caller that could not have it read.
 * Reading shows each piece to the witness as it lands and fails without giving a reason; mapping
 * reports errno and holds its pages until the object goes.
 */
#include "pipeline/frame_bytes.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "sys/calls.hpp"

namespace anglerot::pipeline {
namespace {

// Pieces small enough to be seen while the cache still holds them.
constexpr std::size_t read_piece = 256 * 1024;

}  // namespace

std::optional<std::span<const char>> read_whole(int fd, image::FileMemory& memory, ReadWitness* witness) {
    struct stat st {};
    if (sys::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > image::largest_whole_read)
        return std::nullopt;
    // One byte beyond the size seen, to see a file that grows.
    const std::size_t wanted = static_cast<std::size_t>(st.st_size) + 1;
    if (memory.bytes() == nullptr || memory.length() < wanted)
        memory = image::take_file_memory(wanted, image::Tail::huge_page_when_over_half);
    char* const bytes = memory.bytes();
    if (bytes == nullptr) return std::nullopt;
    std::size_t size = 0;
    for (;;) {
        const std::size_t room = std::min(read_piece, wanted - size);
        // No room means the extra byte was filled, so the file has grown: for 10 bytes seen at
        // first 11 are wanted, and a file still at 10 gives a read of 0 and leaves the loop.
        if (room == 0) return std::nullopt;
        const ssize_t n = sys::pread(fd, bytes + size, room, static_cast<off_t>(size));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (witness != nullptr) witness->piece(size, bytes + size, static_cast<std::size_t>(n));
        size += static_cast<std::size_t>(n);
    }
    return std::span<const char>(bytes, size);
}

bool Mapping::map(int fd, int& error) {
    struct stat st {};
    if (sys::fstat(fd, &st) != 0) {
        error = errno;
        return false;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    void* const mapped = sys::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) {
        error = errno;
        // Back to zero, so that bytes() is empty after a failure, as when mmap refuses an empty
        // file's zero length.
        size_ = 0;
        return false;
    }
    bytes_ = mapped;
    return true;
}

Mapping::~Mapping() {
    if (bytes_ != nullptr) sys::munmap(bytes_, size_);
}

}  // namespace anglerot::pipeline
