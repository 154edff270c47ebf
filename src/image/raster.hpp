// The fixed-capacity grid of 32-bit pixels, 2200 x 2200, 1-based, row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace anglerot::image {

inline constexpr int capacity = 2200;
inline constexpr std::size_t cells = static_cast<std::size_t>(capacity) * capacity;

// Columns of a row of a strip raster: the 15 of the strip, and one more to
// keep rows 16-byte aligned.
inline constexpr int strip_stride = 16;

class Raster {
public:
    // image: rows of 2200 cells. strip: rows of strip_stride cells, for the
    // search's work rasters, whose rows hold 15 values; every row then lies
    // in the first 141 KB instead of across all 19 MB, so a search touches
    // and zeroes that much. Either way the whole capacity is reserved, and
    // an index that is valid for the image layout stays inside the block.
    enum class Layout { image, strip };

    // Takes one block of fresh (zeroed) memory from the system. Null cells_
    // when the system refuses (reserved() says so; the program's run then
    // takes its memory stop).
    explicit Raster(Layout layout = Layout::image);
    // Rows the caller owns, `stride` cells apart, read in place (an image
    // already in memory): never written through, never given back.
    static Raster borrowing(const std::int32_t* cells, std::size_t stride) { return Raster(cells, stride); }
    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    bool reserved() const { return cells_ != nullptr; }

    // (x, y), both from 1. Callers keep within the stride and 2200 rows;
    // builds with ANGLEROT_CHECK_BOUNDS (debug, sanitizers) check it.
    std::int32_t& at(int x, int y) { return cells_[index(x, y)]; }
    std::int32_t at(int x, int y) const { return cells_[index(x, y)]; }
    // Row y (from 1), all its cells.
    std::span<std::int32_t> row(int y) {
        return std::span<std::int32_t>(cells_ + static_cast<std::size_t>(y - 1) * stride_, stride_);
    }
    std::span<const std::int32_t> row(int y) const {
        return std::span<const std::int32_t>(cells_ + static_cast<std::size_t>(y - 1) * stride_, stride_);
    }
    std::int32_t* data() { return cells_; }
    const std::int32_t* data() const { return cells_; }
    // Cells from one row to the next.
    std::size_t stride() const { return stride_; }

    // Faults in the pages of rows 1..rows ahead of a full write pass; a hint
    // only (cheaper than taking the pages one fault at a time).
    void prefault_rows(int rows);

    // Back to all zeros (tests and fuzzers reuse one raster for many runs).
    void clear();
    // Rows 1..rows back to zeros, by writing them: cheaper than clear() when
    // the pages are in use again at once.
    void zero_rows(int rows);
    // Columns left..right of rows top..bottom back to zeros, whole rows in
    // one write when the columns span them; nothing when the box is empty.
    void zero_box(int top, int bottom, int left, int right);

private:
    Raster(const std::int32_t* cells, std::size_t stride)
        : cells_(const_cast<std::int32_t*>(cells)), stride_(stride), owned_(false) {}
    std::size_t index(int x, int y) const {
#ifdef ANGLEROT_CHECK_BOUNDS
        if (cells_ == nullptr || x < 1 || static_cast<std::size_t>(x) > stride_ || y < 1 || y > capacity)
            std::abort();
#endif
        return static_cast<std::size_t>(y - 1) * stride_ + static_cast<std::size_t>(x - 1);
    }

    std::int32_t* cells_ = nullptr;
    std::size_t stride_ = capacity;
    bool owned_ = true;
};

}  // namespace anglerot::image
