// The integer hole filling gives the bits of fill_holes; the comments say why.
#include "analysis/fill_holes_integer.hpp"

#include <algorithm>

#include "analysis/turn_steps.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace anglerot::analysis {

namespace {

// One diagonal neighbour of the hole filling in integers:
// truncate(value / (d * d) + sum) with d the single nearest sqrt 2. As
// value / (d * d) is value / 2 plus value * 1.7114e-8, for |value| <= 2^24 the
// result depends only on sum + floor(value / 2), the parity and the sign of
// value; the extended roundings (below 2^-36 here) cannot cross an integer.
inline std::int32_t add_diagonal(std::int32_t sum, std::int32_t value) {
    const std::int32_t k = sum + (value >> 1);
    const bool up = k < 0 && (value > 0 || (value & 1) != 0);
    const bool down = k > 0 && value < 0 && (value & 1) == 0;
    return k + static_cast<std::int32_t>(up) - static_cast<std::int32_t>(down);
}

// The filled value of the hole at `cell`, in integers: side neighbours add
// exactly and the weight total is always 6.
inline std::int32_t filled_value(const std::int32_t* cell, std::ptrdiff_t height) {
    const std::int32_t* left = cell - height;
    const std::int32_t* right = cell + height;
    const std::int32_t a = left[-1], b = left[0], c = left[1];
    const std::int32_t u = cell[-1], w = cell[1];
    const std::int32_t e = right[-1], f = right[0], g = right[1];
    // When no two neighbours differ in sign the running sum never changes
    // sign, add_diagonal adds value / 2 truncated, and the order of the terms
    // no longer matters.
    const bool none_negative = (a | b | c | u | w | e | f | g) >= 0;
    const bool none_positive = ((a - 1) & (b - 1) & (c - 1) & (u - 1) & (w - 1) & (e - 1) & (f - 1) & (g - 1)) < 0;
    if (none_negative || none_positive) return (a / 2 + b + c / 2 + u + w + e / 2 + f + g / 2) / 6;
    std::int32_t sum = add_diagonal(0, a);
    sum += b;
    sum = add_diagonal(sum, c);
    sum += u;
    sum += w;
    sum = add_diagonal(sum, e);
    sum += f;
    sum = add_diagonal(sum, g);
    return sum / 6;
}

#if defined(__SSE2__)
// Whether cells (i - 1 .. i + 1, j - 1 .. j + 8) around `cell` = (i, j) all
// hold -1 or 0. Then each of the eight cells (i, j .. j + 7) that is a hole
// fills with 0 in turn: neighbours of -1 and 0 sum to between -4 and 0.
inline bool quiet_block(const std::int32_t* cell, std::ptrdiff_t height) {
    const auto plus_one = [cell](std::ptrdiff_t offset) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + offset));
        return _mm_add_epi32(values, _mm_set1_epi32(1));
    };
    // Rows j - 1 .. j + 2, j + 3 .. j + 6 and j + 5 .. j + 8 of each column.
    const auto column = [&plus_one](std::ptrdiff_t offset) {
        return _mm_or_si128(_mm_or_si128(plus_one(offset - 1), plus_one(offset + 3)), plus_one(offset + 5));
    };
    const __m128i seen = _mm_or_si128(_mm_or_si128(column(-height), column(0)), column(height));
    // 0 or 1 in every lane after adding 1.
    const __m128i above_one = _mm_and_si128(seen, _mm_set1_epi32(-2));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(above_one, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// Fills the hole at row r of `column`, if it is one, and widens `filled` when
// the value written is loud.
inline void fill_cell(std::int32_t* column, std::ptrdiff_t r, std::ptrdiff_t height, LoudRows& filled) {
    std::int32_t* cell = column + r;
    if (*cell != hole) return;
    *cell = filled_value(cell, height);
    if (!quiet(*cell)) {
        filled.first = std::min(filled.first, static_cast<std::int32_t>(r));
        filled.last = std::max(filled.last, static_cast<std::int32_t>(r));
    }
}

// Fills rows [first, end) of the column at `column`, cell by cell in order,
// and stops early once the rest is known to fill with 0: from a row at or
// below `settled` whose final value is -1 or 0 on, every neighbour of every
// later cell holds -1 or 0 (`settled` is one past the last loud row of the
// column and its two neighbours). Widens `filled` by the loud values written.
void fill_rows(std::int32_t* column, std::ptrdiff_t height, std::ptrdiff_t first, std::ptrdiff_t end,
               std::ptrdiff_t settled, LoudRows& filled) {
    const auto rest_is_zero = [&](std::ptrdiff_t r) {
        if (r < settled || !quiet(column[r])) return false;
        std::fill(column + r + 1, column + end, 0);
        return true;
    };
    std::ptrdiff_t r = first;
#if defined(__SSE2__)
    for (; r + 8 <= end; r += 8) {
        std::int32_t* cell = column + r;
        // Whether a cell is a hole is settled before any filling: skip blocks
        // that hold none.
        const __m128i holes = _mm_set1_epi32(hole);
        const __m128i first_four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell));
        const __m128i last_four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + 4));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(first_four, holes), _mm_cmpeq_epi32(last_four, holes))) ==
            0) {
        } else if (quiet_block(cell, height)) {
            std::fill_n(cell, 8, 0);
        } else {
            for (std::ptrdiff_t k = 0; k < 8; ++k) fill_cell(column, r + k, height, filled);
        }
        if (rest_is_zero(r + 7)) return;
    }
#endif
    for (; r < end; ++r) {
        fill_cell(column, r, height, filled);
        if (rest_is_zero(r)) return;
    }
}

}  // namespace

// Cells are filled column by column, top to bottom. A hole whose eight
// neighbours all hold -1 or 0 fills with 0: their sum lies between -4 and 0.
// Above the first loud row of a column and its neighbours (final values for
// the column on the left, mapped ones for its own and the one on the right)
// that holds for every cell; below the last, from the first cell that ends
// quiet on. Only the rows between are filled cell by cell.
void fill_holes_integer(Columns region, std::int32_t width, std::span<const LoudRows> loud) {
    const std::ptrdiff_t height = region.height;
    if (width < 3 || height < 3) return;
    // Column 1 is not filled: its final values are its mapped ones.
    LoudRows left = loud[0];
    const std::ptrdiff_t end = height - 1;  // rows 1 .. height - 2 are filled
    for (std::int32_t i = 2; i < width; ++i) {
        std::int32_t* const column = region.cells + (i - 1) * height;
        const LoudRows own = loud[static_cast<std::size_t>(i - 1)];
        const LoudRows right = loud[static_cast<std::size_t>(i)];
        const std::ptrdiff_t loud_first = std::min({left.first, own.first, right.first});
        const std::ptrdiff_t loud_last = std::max({left.last, own.last, right.last});
        LoudRows filled = own;  // mapped loud values stay as they are
        if (loud_first > loud_last) {
            std::fill(column + 1, column + end, 0);
        } else {
            // Rows up to loud_first - 2 see no loud neighbour.
            const std::ptrdiff_t first = std::clamp<std::ptrdiff_t>(loud_first - 1, 1, end);
            std::fill(column + 1, column + first, 0);
            fill_rows(column, height, first, end, loud_last + 1, filled);
        }
        left = filled;
    }
}

}  // namespace anglerot::analysis
