#include "trust/column_defects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "trust/band_profile.hpp"
#include "trust/kth_smallest.hpp"

namespace anglerot::trust {

namespace {

constexpr std::int32_t neighbours = 3;
constexpr long double outstanding_sigmas = 5.0L;
// Rows read at most, and columns read per row for its level.
constexpr std::int32_t sampled_rows = 64;
constexpr std::int32_t level_columns = 128;

// Sampled rows, each less its level (the median of a few of its pixels),
// read from the image where asked: only a few columns are ever looked at
// closely, and a copy of every sampled row cost more than its reading.
struct Samples {
    std::vector<const std::int32_t*> from;
    std::vector<std::int32_t> levels;
    std::int32_t rows = 0;
    std::size_t width = 0;
    std::int32_t at(std::size_t row, std::int32_t x) const {
        return from[row][static_cast<std::size_t>(x - 1)] - levels[row];
    }
};

// The sampled rows, and each column's sum over them (column x at x).
Samples sample_rows(const image::Raster& source, std::int32_t width, std::int32_t height,
                    std::vector<std::int64_t>& sums) {
    Samples s;
    const std::int32_t every = (height + sampled_rows - 1) / sampled_rows;
    s.rows = (height + every - 1) / every;
    s.width = static_cast<std::size_t>(width);
    const std::int32_t step = std::max<std::int32_t>(width / level_columns, 1);
    sums.assign(s.width + 1, 0);
    std::vector<std::int32_t> level_values;
    for (std::int32_t y = 1; y <= height; y += every) {
        const auto row = source.row(y);
        level_values.clear();
        for (std::int32_t x = 0; x < width; x += step) level_values.push_back(row[static_cast<std::size_t>(x)]);
        const std::int32_t level = kth_smallest(std::span(level_values), level_values.size() / 2);
        s.from.push_back(row.data());
        s.levels.push_back(level);
        for (std::size_t x = 0; x < s.width; ++x) sums[x + 1] += row[x] - level;
    }
    return s;
}

// Lower quartiles over the sampled rows, worked out only for the columns asked.
class Quartiles {
public:
    explicit Quartiles(const Samples& s)
        : s_(s), q_(s.width + 1), known_(s.width + 1, false), column_(static_cast<std::size_t>(s.rows)) {}
    long double at(std::int32_t x) {
        const auto i = static_cast<std::size_t>(x);
        if (!known_[i]) {
            for (std::size_t r = 0; r < column_.size(); ++r) column_[r] = s_.at(r, x);
            q_[i] = static_cast<long double>(kth_smallest(std::span(column_), static_cast<std::size_t>(s_.rows / 4)));
            known_[i] = true;
        }
        return q_[i];
    }

private:
    const Samples& s_;
    std::vector<long double> q_;
    std::vector<bool> known_;
    std::vector<std::int32_t> column_;
};

// A column's value less the median of its three neighbours either side.
template <class Value>
long double lift(Value&& value, std::int32_t x, std::int32_t width) {
    std::array<long double, 2 * neighbours> around;
    std::size_t n = 0;
    for (std::int32_t k = 1; k <= neighbours; ++k) {
        if (x - k >= 1) around[n++] = value(x - k);
        if (x + k <= width) around[n++] = value(x + k);
    }
    return value(x) - median_of(std::span(around.data(), n));
}

// The same on the columns' sums, in whole numbers.
std::int64_t sum_lift_at(const std::vector<std::int64_t>& sums, std::int32_t x, std::int32_t width) {
    std::int64_t around[2 * neighbours];
    std::size_t n = 0;
    for (std::int32_t k = 1; k <= neighbours; ++k) {
        if (x - k >= 1) around[n++] = sums[static_cast<std::size_t>(x - k)];
        if (x + k <= width) around[n++] = sums[static_cast<std::size_t>(x + k)];
    }
    std::nth_element(around, around + n / 2, around + n);
    return sums[static_cast<std::size_t>(x)] - around[n / 2];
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
    std::vector<std::int64_t> sums;
    const Samples samples = sample_rows(source, width, height, sums);
    // A lower quartile of normal noise varies 1.36 times as much as a mean;
    // the median of six of them about 1.3 times as much as one.
    const long double limit =
        outstanding_sigmas * pixel_noise * 1.36L * 1.3L / std::sqrt(static_cast<long double>(samples.rows));
    // The columns' means first, which cost little: a defect's mean stands out
    // too, so only the columns whose mean does are looked at closely.
    const long double sum_limit = limit / 2 * samples.rows;
    Quartiles quartiles(samples);
    const auto quartile = [&](std::int32_t x) { return quartiles.at(x); };
    const auto stands = [&](std::int32_t x, int sign) {
        return x >= 1 && x <= width && sign * lift(quartile, x, width) > limit;
    };
    for (std::int32_t x = 1; x <= width; ++x) {
        const std::int64_t sum_lift = sum_lift_at(sums, x, width);
        for (const int sign : {1, -1}) {
            if (sign * sum_lift <= sum_limit) continue;
            const long double q = quartile(x);
            // Alone: a feature standing upright lifts its neighbours too, and
            // beside it the flanks sink together.
            if (stands(x, sign) && !stands(x - 1, sign) && !stands(x + 1, sign) &&
                (x == 1 || sign * (q - quartile(x - 1)) > limit) &&
                (x == width || sign * (q - quartile(x + 1)) > limit))
                d.offsets[static_cast<std::size_t>(x)] = lift(quartile, x, width);
        }
    }
    return d;
}

}  // namespace anglerot::trust
