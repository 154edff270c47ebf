#include "image/input_file.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "image/file_memory.hpp"
#include "sys/memory.hpp"

namespace anglerot::image {

namespace {

constexpr std::size_t first_capacity = 64 * 1024;

}  // namespace

InputFile::~InputFile() { release(); }

int InputFile::open(const char* name, Backend backend) {
    if (served_begin_ != nullptr) {
        open_memory(served_begin_, served_size_);
        served_begin_ = nullptr;
        return 0;
    }
    if (served_windows_) {
        release();
        WindowSource source = std::move(*served_windows_);
        served_windows_.reset();
        return read_in_windows(std::move(source)) ? 0 : buffer_refused;
    }
    release();
    const frame::OpenedFile opened = frame::open_by_name(name, false, never_write_);
    // A file left unopened (fd -1, no error) reads as a write-only one.
    if (opened.fd < 0 && opened.error != 0) return opened.error;
    fd_ = opened.fd;
    access_ = opened.access;
    if (access_ == frame::Access::write_only) return 0;  // every read fails; nothing to prepare
    if (backend == Backend::windows) {
        struct stat info {};
        // Only where the whole read would go; anything else as automatic.
        if (sys::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
            static_cast<std::size_t>(info.st_size) <= largest_whole_read) {
            if (read_in_windows({fd_, static_cast<std::size_t>(info.st_size), nullptr, window_bytes_, {}})) return 0;
            release();
            return buffer_refused;
        }
        backend = Backend::automatic;
    }
    if (backend == Backend::automatic && map_whole_file()) return 0;
    buffer_ = static_cast<char*>(sys::allocate(first_capacity));
    if (buffer_ == nullptr) {
        release();
        return buffer_refused;
    }
    capacity_ = first_capacity;
    return 0;
}

void InputFile::open_memory(const char* data, std::size_t size) {
    release();
    mapped_ = true;
    begin_ = data;
    limit_ = data + size;
}

bool InputFile::read_in_windows(WindowSource source) {
    if (!windows_.start(std::move(source))) return false;
    windowed_ = mapped_ = true;
    begin_ = limit_ = windows_.front().p;
    return true;
}

// Reads the whole file into fresh memory: parsing from there beats parsing a
// populated mapping of the page cache. False, with nothing kept, when the
// memory or a read is refused.
bool InputFile::read_whole_file(std::size_t size) {
    constexpr std::size_t piece = 1024 * 1024;
    FileMemory memory = take_file_memory(size);
    if (memory.bytes() == nullptr) return false;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = sys::pread(fd_, memory.bytes() + got, std::min(piece, size - got), static_cast<off_t>(got));
        if (n < 0) return false;
        if (n == 0) break;  // shorter than it was: what is there is the file
        got += static_cast<std::size_t>(n);
    }
    mapping_size_ = memory.length();
    mapping_ = memory.release();
    mapped_ = true;
    begin_ = static_cast<const char*>(mapping_);
    limit_ = begin_ + got;
    return true;
}

bool InputFile::map_whole_file() {
    struct stat info {};
    if (sys::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return false;
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size <= largest_whole_read && read_whole_file(size)) return true;
    // A file far larger than any image is read only as far as the statements
    // go (a header that fails, a line too long): mapped, its pages come as
    // they are needed.
    const int populate = size <= largest_whole_read ? MAP_POPULATE : 0;
    void* mapping = sys::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | populate, fd_, 0);
    if (mapping == MAP_FAILED) return false;
    mapping_ = mapping;
    mapping_size_ = size;
    mapped_ = true;
    begin_ = static_cast<const char*>(mapping);
    limit_ = begin_ + size;
    return true;
}

int InputFile::rewind(Cursor& at) {
    if (windowed_) {
        windows_.rewind(at);
        return 0;
    }
    if (mapped_) {
        at = Cursor{begin_, limit_};
        return 0;
    }
    if (sys::lseek(fd_, 0, SEEK_SET) < 0) return errno;
    record_ = record_end_ = data_ = 0;
    record_has_lf_ = input_ended_ = records_ended_ = skipping_long_line_ = false;
    at = Cursor{};
    return 0;
}

void InputFile::close() { release(); }

void InputFile::release() {
    if (mapping_ != nullptr) sys::munmap(mapping_, mapping_size_);
    if (fd_ >= 0) sys::close(fd_);  // a failure to close is not reported
    sys::release(buffer_);
    fd_ = -1;
    access_ = frame::Access::read_write;
    windows_.release();
    windowed_ = mapped_ = false;
    begin_ = limit_ = nullptr;
    mapping_ = nullptr;
    mapping_size_ = 0;
    buffer_ = nullptr;
    capacity_ = record_ = record_end_ = data_ = 0;
    record_has_lf_ = input_ended_ = records_ended_ = skipping_long_line_ = false;
}

void InputFile::discard_rest(Cursor& at) {
    if (!mapped_) {
        at.p = at.end;
        return;
    }
    const void* lf = std::memchr(at.p, '\n', static_cast<std::size_t>(at.end - at.p));
    at.p = lf != nullptr ? static_cast<const char*>(lf) + 1 : at.end;
}

Outcome InputFile::skip_record(Cursor& at, Failure& why) {
    const Outcome fetched = next_record(at, why);
    if (fetched != Outcome::ok) return fetched;
    if (!mapped_) {
        at.p = at.end;
        return record_has_lf_ ? Outcome::ok : Outcome::end_of_file;
    }
    const void* lf = std::memchr(at.p, '\n', static_cast<std::size_t>(at.end - at.p));
    if (lf == nullptr) {
        at.p = at.end;
        return Outcome::end_of_file;
    }
    at.p = static_cast<const char*>(lf) + 1;
    return Outcome::ok;
}

Outcome InputFile::check_record_length(const Cursor& at, Failure& why) const {
    if (std::memchr(at.p, '\n', longest_) != nullptr) return Outcome::ok;
    why = Failure{Failure::Kind::record_too_long, 0, 0};
    return Outcome::failed;
}

// Makes room for more bytes behind the read-ahead: the consumed front goes,
// and the buffer doubles when the record in hand fills it. False when it
// cannot grow.
bool InputFile::make_room() {
    if (record_ > 0) {
        std::memmove(buffer_, buffer_ + record_, data_ - record_);
        data_ -= record_;
        record_end_ = record_end_ > record_ ? record_end_ - record_ : 0;
        record_ = 0;
    }
    if (data_ < capacity_) return true;
    const std::size_t grown = capacity_ * 2;
    char* bigger = static_cast<char*>(sys::reallocate(buffer_, grown));
    if (bigger == nullptr) return false;
    buffer_ = bigger;
    capacity_ = grown;
    return true;
}

// One read(); false with `why` set when the system refuses.
bool InputFile::read_more(Failure& why) {
    if (!make_room()) {
        why = Failure{Failure::Kind::memory, 0, 0};
        return false;
    }
    const ssize_t n = sys::read(fd_, buffer_ + data_, capacity_ - data_);
    if (n < 0) {
        why = Failure{Failure::Kind::system, 0, errno};
        return false;
    }
    if (n == 0) input_ended_ = true;
    data_ += static_cast<std::size_t>(n);
    return true;
}

Outcome InputFile::refill(Cursor& at, Failure& why) {
    if (records_ended_) return Outcome::end_of_file;
    record_ = record_end_;
    // The rest of a line that was too long to hold is not a record of its own.
    while (skipping_long_line_) {
        const void* lf = std::memchr(buffer_ + record_, '\n', data_ - record_);
        if (lf != nullptr) {
            record_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_) + 1;
            record_end_ = record_;
            skipping_long_line_ = false;
            break;
        }
        record_ = record_end_ = data_;
        if (input_ended_) {
            records_ended_ = true;
            return Outcome::end_of_file;
        }
        if (!read_more(why)) return unreadable(at);
    }
    std::size_t searched = record_;
    for (;;) {
        const void* lf = std::memchr(buffer_ + searched, '\n', data_ - searched);
        if (lf != nullptr) {
            const auto at_lf = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_);
            if (at_lf + 1 - record_ > longest_) {
                record_ = record_end_ = at_lf + 1;  // the whole line is in hand: it goes
                return too_long(at, why);
            }
            record_end_ = at_lf + 1;
            record_has_lf_ = true;
            at = Cursor{buffer_ + record_, buffer_ + record_end_};
            return Outcome::ok;
        }
        if (data_ - record_ > longest_) {
            // What was read of it goes, and so will the rest of the line.
            skipping_long_line_ = true;
            record_ = record_end_ = data_;
            return too_long(at, why);
        }
        if (input_ended_) {
            records_ended_ = true;
            if (data_ == record_) return Outcome::end_of_file;
            record_end_ = data_;
            record_has_lf_ = false;
            at = Cursor{buffer_ + record_, buffer_ + record_end_};
            return Outcome::ok;
        }
        const std::size_t kept = data_ - record_;
        if (!read_more(why)) return unreadable(at);
        searched = record_ + kept;  // make_room() may have moved the record to the front
    }
}

Outcome InputFile::too_long(Cursor& at, Failure& why) {
    at = Cursor{buffer_ + record_, buffer_ + record_};
    why = Failure{Failure::Kind::record_too_long, 0, 0};
    return Outcome::failed;
}

Outcome InputFile::unreadable(Cursor& at) {
    record_end_ = record_;
    at = Cursor{buffer_ + record_, buffer_ + record_};
    return Outcome::failed;
}

}  // namespace anglerot::image
