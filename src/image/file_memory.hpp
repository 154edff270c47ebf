// Memory a file's bytes are read into at once: a whole file, or the window a
// file is read through.
#pragma once

#include <cstddef>

namespace anglerot::image {

// Files up to this size are read whole; a larger one is far beyond any image
// and is read only as far as the statements go.
inline constexpr std::size_t largest_whole_read = 128 * 1024 * 1024;

// What the bytes past the last whole huge page are given.
enum class Tail {
    // 4 KiB pages: no more memory than the file's.
    small_pages,
    // A huge page of its own when they fill more than half of one: less than
    // twice their memory, and one page to take instead of hundreds, each a
    // fault that a virtual machine pays dearly.
    huge_page_when_over_half,
};

// Anonymous memory, given back when it goes (or handed on by release()).
class FileMemory {
  public:
    FileMemory() = default;
    FileMemory(FileMemory&& other) noexcept;
    FileMemory& operator=(FileMemory&& other) noexcept;
    ~FileMemory();

    char* bytes() const { return bytes_; }
    // What munmap takes back.
    std::size_t length() const { return length_; }
    // The owner becomes the caller, who unmaps bytes() for length().
    char* release() noexcept;

  private:
    friend FileMemory take_file_memory(std::size_t size, Tail tail);
    char* bytes_ = nullptr;
    std::size_t length_ = 0;
};

// Fresh memory for `size` bytes: huge pages where whole ones fit, the rest as
// `tail` says, and every page taken from the system at once. A page fault
// apiece costs more than the read. Empty (bytes() null) when the memory is
// refused.
FileMemory take_file_memory(std::size_t size, Tail tail = Tail::small_pages);

}  // namespace anglerot::image
