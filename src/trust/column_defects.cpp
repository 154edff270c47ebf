#include "trust/column_defects.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "trust/band_profile.hpp"

namespace anglerot::trust {

namespace {

constexpr std::int32_t neighbours = 3;
constexpr long double outstanding_sigmas = 5.0L;
// Rows read at most, and columns read per row for its level.
constexpr std::int32_t sampled_rows = 256;
constexpr std::int32_t level_columns = 256;

struct Quartiles {
    std::vector<long double> q;  // by column from 1
    std::int32_t rows = 0;
};

Quartiles lower_quartiles(const image::Raster& source, std::int32_t width, std::int32_t height) {
    const std::int32_t every = (height + sampled_rows - 1) / sampled_rows;
    const std::int32_t rows = (height + every - 1) / every;
    const std::int32_t step = std::max<std::int32_t>(width / level_columns, 1);
    const auto n = static_cast<std::size_t>(rows);
    std::vector<std::int64_t> values(static_cast<std::size_t>(width) * n);
    std::vector<std::int32_t> level_values;
    for (std::int32_t y = 1, i = 0; y <= height; y += every, ++i) {
        const auto row = source.row(y);
        level_values.clear();
        for (std::int32_t x = 0; x < width; x += step) level_values.push_back(row[static_cast<std::size_t>(x)]);
        const auto mid = level_values.begin() + static_cast<std::ptrdiff_t>(level_values.size() / 2);
        std::nth_element(level_values.begin(), mid, level_values.end());
        const std::int64_t level = *mid;
        for (std::int32_t x = 0; x < width; ++x)
            values[static_cast<std::size_t>(x) * n + static_cast<std::size_t>(i)] = row[static_cast<std::size_t>(x)] - level;
    }
    Quartiles out;
    out.rows = rows;
    out.q.assign(static_cast<std::size_t>(width) + 1, 0.0L);
    for (std::int32_t x = 0; x < width; ++x) {
        const auto begin = values.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(x) * n);
        const auto at = begin + rows / 4;
        std::nth_element(begin, at, begin + rows);
        out.q[static_cast<std::size_t>(x) + 1] = static_cast<long double>(*at);
    }
    return out;
}

}  // namespace

bool ColumnDefects::hot(std::int32_t x) const {
    return x >= 1 && static_cast<std::size_t>(x) < offsets.size() && offsets[static_cast<std::size_t>(x)] > 0;
}

bool ColumnDefects::any(std::int32_t x) const {
    return x >= 1 && static_cast<std::size_t>(x) < offsets.size() && offsets[static_cast<std::size_t>(x)] != 0;
}

ColumnDefects column_defects(const image::Raster& source, std::int32_t width, std::int32_t height,
                             long double pixel_noise) {
    ColumnDefects d;
    d.offsets.assign(static_cast<std::size_t>(std::max(width, 0)) + 1, 0.0L);
    if (width < 2 * neighbours + 1 || height <= 0) return d;
    const Quartiles q = lower_quartiles(source, width, height);
    const auto at = [&](std::int32_t x) { return q.q[static_cast<std::size_t>(x)]; };
    // A lower quartile of normal noise varies 1.36 times as much as a mean;
    // the median of six of them about 1.3 times as much as one.
    const long double limit = outstanding_sigmas * pixel_noise * 1.36L * 1.3L / std::sqrt(static_cast<long double>(q.rows));
    std::vector<long double> around;
    std::vector<long double> lift(static_cast<std::size_t>(width) + 1, 0.0L);
    for (std::int32_t x = 1; x <= width; ++x) {
        around.clear();
        for (std::int32_t k = 1; k <= neighbours; ++k) {
            if (x - k >= 1) around.push_back(at(x - k));
            if (x + k <= width) around.push_back(at(x + k));
        }
        lift[static_cast<std::size_t>(x)] = at(x) - median_of(around);
    }
    const auto stands = [&](std::int32_t x, int sign) {
        return x >= 1 && x <= width && sign * lift[static_cast<std::size_t>(x)] > limit;
    };
    for (std::int32_t x = 1; x <= width; ++x) {
        for (const int sign : {1, -1}) {
            // Alone: a feature standing upright lifts its neighbours too, and
            // beside it the flanks sink together.
            if (stands(x, sign) && !stands(x - 1, sign) && !stands(x + 1, sign) &&
                (x == 1 || sign * (at(x) - at(x - 1)) > limit) && (x == width || sign * (at(x) - at(x + 1)) > limit))
                d.offsets[static_cast<std::size_t>(x)] = lift[static_cast<std::size_t>(x)];
        }
    }
    return d;
}

}  // namespace anglerot::trust
