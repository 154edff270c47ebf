#include "analysis/cmax.hpp"

#include <array>

#include "analysis/arithmetic.hpp"

namespace anglerot::analysis {

namespace {
// Columns left of this one never take part in the profile.
constexpr std::int32_t first_column = 10;
}  // namespace

void cmax(const image::Raster& raster, std::int32_t width, std::int32_t height, std::int32_t& peak_value,
          std::int32_t& peak_column) {
    using namespace arithmetic;

    // Rows outer, columns inner: the raster is stored row by row, and wrapping
    // sums do not depend on the order of their terms.
    std::array<std::int32_t, image::capacity> sum;
    std::array<std::int32_t, image::capacity> threshold;
    std::array<std::int32_t, image::capacity> kept_sum;
    std::array<std::int32_t, image::capacity> kept;
    if (width < first_column) {
        peak_value = 0;
        return;
    }
    const auto first = static_cast<std::size_t>(first_column - 1);
    const auto end = static_cast<std::size_t>(width);
    for (std::size_t x = first; x < end; ++x) sum[x] = kept_sum[x] = kept[x] = 0;

    for (std::int32_t y = 1; y <= height; ++y) {
        const auto row = raster.row(y);
        for (std::size_t x = first; x < end; ++x) sum[x] = wrapping_add(sum[x], row[x]);
    }
    // Five times the sum, not five times the mean.
    for (std::size_t x = first; x < end; ++x) threshold[x] = wrapping_mul(5, sum[x]);
    for (std::int32_t y = 1; y <= height; ++y) {
        const auto row = raster.row(y);
        for (std::size_t x = first; x < end; ++x) {
            if (row[x] < threshold[x]) {
                kept_sum[x] = wrapping_add(kept_sum[x], row[x]);
                ++kept[x];
            }
        }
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
