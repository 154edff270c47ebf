/*
 * Maps anonymous memory in whole huge pages under one owner: take_file_memory() maps it and takes
 * its pages, moves pass it on, and the last holder unmaps it unless release() hands it over.
 */
#include "image/file_memory.hpp"

#include <sys/mman.h>

#include <utility>

#include "sys/memory.hpp"

namespace anglerot::image {

FileMemory::FileMemory(FileMemory&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), length_(std::exchange(other.length_, 0)) {}

FileMemory& FileMemory::operator=(FileMemory&& other) noexcept {
    // Without this test, moving an object onto itself would unmap the memory and keep its address.
    if (this != &other) {
        if (bytes_ != nullptr) sys::munmap(bytes_, length_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

FileMemory::~FileMemory() {
    if (bytes_ != nullptr) sys::munmap(bytes_, length_);
}

// Clears the length too, so a caller reads length() before this.
char* FileMemory::release() noexcept {
    length_ = 0;
    return std::exchange(bytes_, nullptr);
}

FileMemory take_file_memory(std::size_t size, Tail tail) {
    constexpr std::size_t huge_page = 2 * 1024 * 1024;
    // Whole huge pages, so that the kernel places the memory on their bounds.
    const std::size_t length = (size + huge_page) / huge_page * huge_page;
    void* memory = sys::map_anonymous(length);
    if (memory == MAP_FAILED) return {};
    // For 5.5 MiB this is 4 MiB; the 1.5 MiB left is over half a page, so the tail option raises
    // it to 6 MiB, still within length.
    std::size_t huge = size / huge_page * huge_page;
    if (tail == Tail::huge_page_when_over_half && size - huge > huge_page / 2) huge += huge_page;
    // Both best effort: without them the read only takes its pages slower.
    if (huge > 0) sys::madvise(memory, huge, MADV_HUGEPAGE);
    // Comes after the huge page advice, which must stand before the pages are taken.
    if (size > 0) sys::madvise(memory, size, MADV_POPULATE_WRITE);
    FileMemory taken;
    taken.bytes_ = static_cast<char*>(memory);
    taken.length_ = length;
    return taken;
}

}  // namespace anglerot::image
