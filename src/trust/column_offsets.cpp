#include "trust/column_offsets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "trust/band_profile.hpp"
#include "trust/kth_smallest.hpp"

namespace anglerot::trust {

namespace {

// Neighbours either side that make a column's baseline.
constexpr std::int32_t neighbours = 3;
// How far a column's median must stand out, in deviations of that difference.
constexpr long double outstanding_sigmas = 5.0L;
// A column the path's centre stays within one width of for more than this
// part of its points carries the feature itself.
constexpr long double own_share = 0.5L;
// Rows read at most: enough to tell a hot column from the noise.
constexpr std::int32_t sampled_rows = 256;

}  // namespace

std::vector<long double> column_offsets(const image::Raster& source, std::int32_t width, std::int32_t height,
                                        std::span<const Point> path, long double fwhm, long double reach,
                                        long double pixel_noise) {
    std::vector<long double> offsets(static_cast<std::size_t>(width) + 1, 0.0L);
    if (path.empty() || height <= 0) return offsets;
    const auto [low, high] = std::minmax_element(path.begin(), path.end(),
                                                 [](const Point& a, const Point& b) { return a.x < b.x; });
    const auto first = std::max<std::int32_t>(static_cast<std::int32_t>(std::floor(low->x - reach)) - neighbours, 1);
    const auto last =
        std::min<std::int32_t>(static_cast<std::int32_t>(std::ceil(high->x + reach)) + neighbours, width);
    if (last < first) return offsets;

    // The lower quartile over the rows: a tilted feature lights only some rows
    // of each column it crosses and leaves it be; a hot column is hot in all.
    // Each row's own median comes off first, or a gradient down the image
    // would spread the values, and the few lit rows would move the medians.
    // Every row of a short image, a few hundred spread over a tall one.
    const std::int32_t every = (height + sampled_rows - 1) / sampled_rows;
    const std::int32_t rows = (height + every - 1) / every;
    const auto columns = static_cast<std::size_t>(last - first + 1);
    std::vector<std::int64_t> values(columns * static_cast<std::size_t>(rows));
    std::vector<std::int32_t> row_values(columns);
    for (std::int32_t y = 1, i = 0; y <= height; y += every, ++i) {
        const auto row = source.row(y);
        std::copy(row.begin() + (first - 1), row.begin() + last, row_values.begin());
        const std::int64_t level = kth_smallest(std::span(row_values), columns / 2);
        for (std::int32_t x = first; x <= last; ++x)
            values[static_cast<std::size_t>(x - first) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(i)] =
                row[static_cast<std::size_t>(x - 1)] - level;
    }
    std::vector<long double> medians(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        const std::span column(values.data() + c * static_cast<std::size_t>(rows), static_cast<std::size_t>(rows));
        medians[c] = static_cast<long double>(kth_smallest(column, static_cast<std::size_t>(rows / 4)));
    }
    const auto quartile_at = [&](std::int32_t x) { return medians[static_cast<std::size_t>(x - first)]; };
    // A lower quartile of normal noise varies 1.36 times as much as a mean;
    // the median of six of them about 1.3 times as much as one.
    const long double limit =
        outstanding_sigmas * pixel_noise * 1.36L * 1.3L / std::sqrt(static_cast<long double>(rows));
    std::array<long double, 2 * neighbours> around;
    for (std::int32_t x = first + neighbours; x <= last - neighbours; ++x) {
        for (std::int32_t k = 1; k <= neighbours; ++k) {
            around[static_cast<std::size_t>(2 * k - 2)] = quartile_at(x - k);
            around[static_cast<std::size_t>(2 * k - 1)] = quartile_at(x + k);
        }
        const long double offset = quartile_at(x) - median_of(around);
        // Only hot columns: beside a feature that stands upright, its own
        // columns lift the baseline, and its flanks would look dead.
        if (offset <= limit) continue;
        const auto near = std::count_if(path.begin(), path.end(),
                                        [&](const Point& p) { return std::fabs(p.x - x) <= std::max(fwhm, 1.0L); });
        if (static_cast<long double>(near) > own_share * static_cast<long double>(path.size())) continue;
        offsets[static_cast<std::size_t>(x)] = offset;
    }
    return offsets;
}

}  // namespace anglerot::trust
