#include "image/raster.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sys/memory.hpp"

namespace anglerot::image {

namespace {
constexpr std::size_t bytes = cells * sizeof(std::int32_t);
constexpr std::size_t page = 4096;
constexpr std::size_t huge_page = 2 * 1024 * 1024;
}  // namespace

Raster::Raster(Layout layout) : stride_(layout == Layout::strip ? strip_stride : capacity) {
    // Anonymous mappings arrive zeroed, and untouched pages cost nothing. The
    // block starts on a 2 MiB boundary so that prefault_rows() can hand out
    // whole huge pages; the slack around it goes back at once.
    void* block = sys::map_anonymous(bytes + huge_page);
    if (block == MAP_FAILED) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (start + huge_page - 1) & ~static_cast<std::uintptr_t>(huge_page - 1);
    const std::uintptr_t used_end = (aligned + bytes + page - 1) & ~static_cast<std::uintptr_t>(page - 1);
    const std::uintptr_t block_end = start + bytes + huge_page;
    if (aligned > start) sys::munmap(block, aligned - start);
    if (block_end > used_end) sys::munmap(reinterpret_cast<void*>(used_end), block_end - used_end);
    cells_ = reinterpret_cast<std::int32_t*>(aligned);
}

Raster::~Raster() {
    if (owned_ && cells_ != nullptr) sys::munmap(cells_, bytes);
}

void Raster::prefault_rows(int rows) {
    if (!owned_ || cells_ == nullptr || rows <= 0) return;
    std::size_t length = static_cast<std::size_t>(std::min(rows, capacity)) * stride_ * sizeof(std::int32_t);
    length = std::min((length + page - 1) & ~(page - 1), bytes);
#ifdef MADV_HUGEPAGE
    // On a virtual machine a 4 KiB page costs the guest and the host a fault
    // each; 2 MiB pages cut that by a factor of 512. Only the part about to be
    // written asks for them, so that memory use stays what the rows need. A
    // strip raster's few pages are cheaper to fault than a huge page to zero.
    if (length >= huge_page) sys::madvise(cells_, length, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    sys::madvise(cells_, length, MADV_POPULATE_WRITE);
#endif
}

void Raster::clear() {
    if (!owned_ || cells_ == nullptr) return;
    // Giving the pages back is cheaper than writing zeros over all of them.
    if (sys::madvise(cells_, bytes, MADV_DONTNEED) != 0) std::memset(cells_, 0, bytes);
}

void Raster::zero_rows(int rows) {
    if (!owned_ || cells_ == nullptr || rows <= 0) return;
    std::memset(cells_, 0, static_cast<std::size_t>(std::min(rows, capacity)) * stride_ * sizeof(std::int32_t));
}

void Raster::zero_box(int top, int bottom, int left, int right) {
    if (cells_ == nullptr || top > bottom || left > right) return;
    const std::size_t cells = static_cast<std::size_t>(right - left + 1);
    if (left == 1 && cells == stride_) {
        std::memset(row(top).data(), 0, static_cast<std::size_t>(bottom - top + 1) * stride_ * sizeof(std::int32_t));
        return;
    }
    for (int y = top; y <= bottom; ++y) std::memset(row(y).data() + (left - 1), 0, cells * sizeof(std::int32_t));
}

}  // namespace anglerot::image
