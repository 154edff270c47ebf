#include "analysis/cmax.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "analysis/arithmetic.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace anglerot::analysis {

namespace {
// Columns left of this one never take part in the profile.
constexpr std::int32_t first_column = 10;

using arithmetic::wrapping_add;

// sum[x] += row[x] (wrapping) and highest[x] = max(highest[x], row[x]) for x
// in [first, end).
void add_row(const std::int32_t* row, std::size_t first, std::size_t end, std::int32_t* sum, std::int32_t* highest) {
    std::size_t x = first;
#if defined(__SSE2__)
    // Four lanes of the same wrapping additions; the maximum by a mask, as
    // SSE2 has no signed 32-bit max.
    for (; x + 4 <= end; x += 4) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        auto* s = reinterpret_cast<__m128i*>(sum + x);
        auto* h = reinterpret_cast<__m128i*>(highest + x);
        _mm_storeu_si128(s, _mm_add_epi32(_mm_loadu_si128(s), r));
        const __m128i old = _mm_loadu_si128(h);
        const __m128i above = _mm_cmpgt_epi32(r, old);
        _mm_storeu_si128(h, _mm_or_si128(_mm_and_si128(above, r), _mm_andnot_si128(above, old)));
    }
#endif
    for (; x < end; ++x) {
        sum[x] = wrapping_add(sum[x], row[x]);
        if (row[x] > highest[x]) highest[x] = row[x];
    }
}

// For x in [first, end): where row[x] < threshold[x], kept_sum[x] += row[x]
// (wrapping) and ++kept[x].
void keep_row(const std::int32_t* row, const std::int32_t* threshold, std::size_t first, std::size_t end,
              std::int32_t* kept_sum, std::int32_t* kept) {
    std::size_t x = first;
#if defined(__SSE2__)
    // The comparison gives -1 in the lanes kept: the value passes the mask,
    // and subtracting the mask counts one.
    for (; x + 4 <= end; x += 4) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i below = _mm_cmplt_epi32(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(threshold + x)));
        auto* s = reinterpret_cast<__m128i*>(kept_sum + x);
        auto* k = reinterpret_cast<__m128i*>(kept + x);
        _mm_storeu_si128(s, _mm_add_epi32(_mm_loadu_si128(s), _mm_and_si128(r, below)));
        _mm_storeu_si128(k, _mm_sub_epi32(_mm_loadu_si128(k), below));
    }
#endif
    for (; x < end; ++x) {
        if (row[x] < threshold[x]) {
            kept_sum[x] = wrapping_add(kept_sum[x], row[x]);
            ++kept[x];
        }
    }
}
}  // namespace

void cmax(const image::Raster& raster, std::int32_t width, std::int32_t height, std::int32_t& peak_value,
          std::int32_t& peak_column) {
    using namespace arithmetic;

    // Rows outer, columns inner: the raster is stored row by row, and wrapping
    // sums do not depend on the order of their terms.
    std::array<std::int32_t, image::capacity> sum;
    std::array<std::int32_t, image::capacity> highest;
    std::array<std::int32_t, image::capacity> threshold;
    std::array<std::int32_t, image::capacity> kept_sum;
    std::array<std::int32_t, image::capacity> kept;
    if (width < first_column) {
        peak_value = 0;
        return;
    }
    const auto first = static_cast<std::size_t>(first_column - 1);
    const auto end = static_cast<std::size_t>(width);
    for (std::size_t x = first; x < end; ++x) {
        sum[x] = kept_sum[x] = kept[x] = 0;
        highest[x] = std::numeric_limits<std::int32_t>::min();
    }

    for (std::int32_t y = 1; y <= height; ++y) add_row(raster.row(y).data(), first, end, sum.data(), highest.data());
    // Five times the sum, not five times the mean.
    for (std::size_t x = first; x < end; ++x) threshold[x] = wrapping_mul(5, sum[x]);

    // A column whose highest value is below its threshold keeps every value:
    // its kept sum is its sum, whatever the order of the wrapping additions.
    // Only runs of other columns are read a second time (none, in a usual
    // image, whose column sums are far above any one pixel).
    std::size_t x = first;
    while (x < end) {
        if (highest[x] < threshold[x]) {
            kept_sum[x] = sum[x];
            kept[x] = std::max(height, 0);
            ++x;
            continue;
        }
        std::size_t run_end = x + 1;
        while (run_end < end && !(highest[run_end] < threshold[run_end])) ++run_end;
        for (std::int32_t y = 1; y <= height; ++y)
            keep_row(raster.row(y).data(), threshold.data(), x, run_end, kept_sum.data(), kept.data());
        x = run_end;
    }

    peak_value = 0;
    for (std::size_t x = first; x < end; ++x) {
        const std::int32_t value = kept[x] > 0 ? divide(kept_sum[x], kept[x]) : 0;
        if (value > peak_value) {
            peak_value = value;
            peak_column = static_cast<std::int32_t>(x) + 1;
        }
    }
}

}  // namespace anglerot::analysis
