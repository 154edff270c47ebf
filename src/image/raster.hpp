// The fixed-capacity grid of 32-bit pixels, 2200 x 2200, 1-based, row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace anglerot::image {

inline constexpr int capacity = 2200;
inline constexpr std::size_t cells = static_cast<std::size_t>(capacity) * capacity;

class Raster {
public:
    // Takes one block of fresh (zeroed) memory from the system. Null cells_
    // when the system refuses; see reserve_or_fail().
    Raster();
    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    bool reserved() const { return cells_ != nullptr; }

    // (x, y), both from 1. No capacity check: callers keep within 2200.
    std::int32_t& at(int x, int y) {
        return cells_[static_cast<std::size_t>(y - 1) * capacity + static_cast<std::size_t>(x - 1)];
    }
    std::int32_t at(int x, int y) const {
        return cells_[static_cast<std::size_t>(y - 1) * capacity + static_cast<std::size_t>(x - 1)];
    }
    // Row y (from 1), all 2200 cells.
    std::span<std::int32_t, capacity> row(int y) {
        return std::span<std::int32_t, capacity>(cells_ + static_cast<std::size_t>(y - 1) * capacity, capacity);
    }
    std::span<const std::int32_t, capacity> row(int y) const {
        return std::span<const std::int32_t, capacity>(cells_ + static_cast<std::size_t>(y - 1) * capacity,
                                                       capacity);
    }
    std::int32_t* data() { return cells_; }
    const std::int32_t* data() const { return cells_; }

    // Faults in the pages of rows 1..rows ahead of a full write pass; a hint
    // only (cheaper than taking the pages one fault at a time).
    void prefault_rows(int rows);

    // Back to all zeros (tests and fuzzers reuse one raster for many runs).
    void clear();

private:
    std::int32_t* cells_ = nullptr;
};

}  // namespace anglerot::image
