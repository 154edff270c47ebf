// The hole filling of a turned strip, in integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace anglerot::analysis {

// The region being turned, held column by column: cell (i, j) at
// (i - 1) * height + (j - 1).
struct Columns {
    std::int32_t* cells;
    std::ptrdiff_t height;
};

// Whether `value` is -1 or 0: a hole whose neighbours are all quiet fills
// with 0. Every other value is loud.
inline bool quiet(std::int32_t value) { return static_cast<std::uint32_t>(value) + 1u <= 1u; }

// Rows (from 0) between which every loud cell of a column lies, or more;
// first > last when there is none.
struct LoudRows {
    std::int32_t first = std::numeric_limits<std::int32_t>::max();
    std::int32_t last = -1;
};

// Values up to this magnitude keep the integer filling exact, and every
// filled value stays within the magnitude of its neighbours.
inline constexpr std::int64_t integer_fill_bound = std::int64_t{1} << 24;

// What fill_holes does to the region, in integers and in the same order, for
// values within integer_fill_bound. `loud` has one entry per column, for the
// cells as they are before the filling.
void fill_holes_integer(Columns region, std::int32_t width, std::span<const LoudRows> loud);

}  // namespace anglerot::analysis
