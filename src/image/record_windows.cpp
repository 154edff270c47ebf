#include "image/record_windows.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "sys/calls.hpp"

namespace anglerot::image {

bool RecordWindows::start(WindowSource source) {
    release();
    source_ = std::move(source);
    if (source_.memory == nullptr) source_.memory = &grown_;
    const std::size_t wanted = std::max<std::size_t>(source_.window_bytes, 1);
    if (source_.memory->length() < wanted) *source_.memory = take_file_memory(wanted);
    if (source_.memory->bytes() == nullptr) return false;
    bytes_ = source_.memory->bytes();
    capacity_ = wanted;
    return true;
}

void RecordWindows::release() {
    grown_ = FileMemory();
    source_ = WindowSource();
    bytes_ = nullptr;
    capacity_ = data_ = end_ = read_ = 0;
    ended_ = false;
}

void RecordWindows::rewind(Cursor& at) {
    data_ = end_ = read_ = 0;
    ended_ = false;
    at = front();
}

// Twice the room, the bytes in hand kept: for a record longer than the window.
bool RecordWindows::grow() {
    FileMemory bigger = take_file_memory(capacity_ * 2);
    if (bigger.bytes() == nullptr) return false;
    std::memcpy(bigger.bytes(), bytes_, data_);
    grown_ = std::move(bigger);
    bytes_ = grown_.bytes();
    capacity_ *= 2;
    return true;
}

Outcome RecordWindows::next(Cursor& at, Failure& why) {
    // 1. The part of a record read beyond the last window goes to the front;
    //    it holds no line feed.
    std::memmove(bytes_, bytes_ + end_, data_ - end_);
    data_ -= end_;
    end_ = 0;
    std::size_t searched = data_;
    for (;;) {
        // 2. At the end of the file the rest is the last record, if any.
        if (ended_) {
            end_ = data_;
            at = Cursor{bytes_, bytes_ + end_};
            return data_ == 0 ? Outcome::end_of_file : Outcome::ok;
        }
        if (data_ == capacity_ && !grow()) {
            why = Failure{Failure::Kind::memory, 0, 0};
            at = front();
            return Outcome::failed;
        }
        // 3. One read, no further than the file as it was opened; shorter
        //    than that, what is there is the file.
        const std::size_t wanted = std::min(capacity_ - data_, source_.size - read_);
        const ssize_t n = wanted == 0 ? 0 : sys::pread(source_.fd, bytes_ + data_, wanted, static_cast<off_t>(read_));
        if (n < 0) {
            why = Failure{Failure::Kind::system, 0, errno};
            at = front();
            return Outcome::failed;
        }
        if (n == 0) {
            ended_ = true;
            continue;
        }
        const auto got = static_cast<std::size_t>(n);
        if (source_.watch) source_.watch(read_, std::span<const char>(bytes_ + data_, got));
        read_ += got;
        data_ += got;
        // 4. The window ends after the last line feed in hand.
        const void* lf = memrchr(bytes_ + searched, '\n', data_ - searched);
        if (lf != nullptr) {
            end_ = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes_) + 1;
            at = Cursor{bytes_, bytes_ + end_};
            return Outcome::ok;
        }
        searched = data_;
    }
}

}  // namespace anglerot::image
