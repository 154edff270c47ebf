#include "image/raster.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace anglerot::image {

namespace {
constexpr std::size_t bytes = cells * sizeof(std::int32_t);
}

Raster::Raster() {
    // Anonymous mappings arrive zeroed, and untouched pages cost nothing.
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED) cells_ = static_cast<std::int32_t*>(block);
}

Raster::~Raster() {
    if (cells_ != nullptr) munmap(cells_, bytes);
}

void Raster::prefault_rows(int rows) {
#ifdef MADV_POPULATE_WRITE
    if (cells_ == nullptr || rows <= 0) return;
    std::size_t length = static_cast<std::size_t>(std::min(rows, capacity)) * capacity * sizeof(std::int32_t);
    length = (length + 4095) & ~static_cast<std::size_t>(4095);
    madvise(cells_, std::min(length, bytes), MADV_POPULATE_WRITE);
#else
    (void)rows;
#endif
}

void Raster::clear() {
    if (cells_ == nullptr) return;
    // Giving the pages back is cheaper than writing zeros over all of them.
    if (madvise(cells_, bytes, MADV_DONTNEED) != 0) std::memset(cells_, 0, bytes);
}

}  // namespace anglerot::image
