// A regular file read a window of whole records at a time: the reader sees
// the window as it sees a file read whole (records end at line feeds inside
// its data), and only the window's memory is needed, not the file's.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "image/file_memory.hpp"
#include "image/cursor.hpp"

namespace anglerot::image {

// Sees every piece of the file as it is read: where it starts, its bytes.
// Reading starts again at 0 after a rewind.
using PieceWatch = std::function<void(std::size_t offset, std::span<const char> bytes)>;

// Where the windows come from.
struct WindowSource {
    int fd = -1;            // left open: the caller's
    std::size_t size = 0;   // read no further: the file as it was when opened
    FileMemory* memory = nullptr;  // the window's memory, kept by the caller; null: taken here
    std::size_t window_bytes = 1024 * 1024;
    PieceWatch watch;
};

class RecordWindows {
  public:
    // False when no memory could be had for the window.
    bool start(WindowSource source);
    void release();

    // An empty cursor at the front of the window (never null).
    Cursor front() const { return Cursor{bytes_, bytes_}; }

    // The window after `at` (which has passed over the current one):
    // whole records, the last one without a line feed only at the end of
    // the file. end_of_file when nothing is left.
    Outcome next(Cursor& at, Failure& why);

    // Reading starts again at the first byte.
    void rewind(Cursor& at);

  private:
    bool grow();

    WindowSource source_;
    FileMemory grown_;   // for a record longer than the caller's window
    char* bytes_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t data_ = 0;  // bytes in hand
    std::size_t end_ = 0;   // the window handed out: [0, end_); the rest is read ahead
    std::size_t read_ = 0;  // where the next read starts in the file
    bool ended_ = false;
};

}  // namespace anglerot::image
