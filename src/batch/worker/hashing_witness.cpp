/*
 * Hashes a frame's bytes as a reader hands them over and reports their identity. A successful
 * follow fixes the descriptor, size and time and clears earlier state; piece then extends the
 * hash, and read_ended adds the remainder and tells.
 */
#include "batch/worker/hashing_witness.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "image/file_memory.hpp"
#include "sys/calls.hpp"

namespace anglerot::batch {

bool HashingWitness::follow(int fd) {
    struct stat st {};
    if (sys::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > image::largest_whole_read)
        return false;
    fd_ = fd;
    size_ = static_cast<std::size_t>(st.st_size);
    mtime_ = mtime_text(st);
    next_ = 0;
    broken_ = false;
    hash_.reset();
    followed_ = true;
    told_ = false;
    return true;
}

void HashingWitness::piece(std::size_t offset, const char* bytes, std::size_t n) {
    // A piece at offset 0 starts the hash over, so a reader may begin again.
    if (offset == 0) {
        hash_.reset();
        next_ = 0;
        broken_ = false;
    }
    // A gap or overlap spoils the hash until a piece at 0 arrives.
    if (offset != next_) broken_ = true;
    hash_.add(bytes, n);
    next_ = offset + n;
}

Fingerprint HashingWitness::finish(std::span<char> room) {
    char spare[4096];
    if (room.empty()) room = spare;
    // With size 10000 and pieces up to 6000, this reads the last 4000 bytes.
    while (!broken_ && next_ < size_) {
        const ssize_t n = sys::pread(fd_, room.data(), std::min(room.size(), size_ - next_), static_cast<off_t>(next_));
        if (n < 0) return {};
        if (n == 0) break;  // shorter than it was: what is there is the file
        hash_.add(room.data(), static_cast<std::size_t>(n));
        next_ += static_cast<std::size_t>(n);
    }
    if (broken_) return {};
    // The size given is the count of bytes hashed, not the one follow saw.
    return {std::to_string(next_), mtime_, hash_.text()};
}

void HashingWitness::read_ended(std::span<char> room) {
    if (told_) return;
    const Fingerprint read = finish(room);
    // A read refused on the way: the file's own, as a resume takes it.
    tell(read.size.empty() ? fingerprint_of(name_) : read);
}

void HashingWitness::unfollowed() {
    followed_ = false;
    tell(fingerprint_of(name_));
}

void HashingWitness::tell(const Fingerprint& fingerprint) {
    told_ = true;
    tell_(fingerprint);
}

}  // namespace anglerot::batch
