// One band of rows summed column by column, and what is read from it: its
// peaks, a peak's width and its sub-pixel centre.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/raster.hpp"

namespace anglerot::trust {

// Sums of the rows top..bottom over columns first..last, clipped to the
// image, less `offsets[x]` per row where offsets are given (indexed by
// column from 1): columns that stand out over the whole image are levelled.
class BandProfile {
public:
    BandProfile(const image::Raster& source, std::int32_t width, std::int32_t top, std::int32_t bottom,
                std::int32_t first, std::int32_t last, std::span<const long double> offsets = {});
    // The same from sums of `rows` rows already read over the columns from
    // `sums_first` on, which must hold first..last once clipped.
    BandProfile(std::span<const std::int64_t> sums, std::int32_t sums_first, std::int32_t rows, std::int32_t width,
                std::int32_t first, std::int32_t last, std::span<const long double> offsets = {});
    std::span<const std::int64_t> sums() const { return sums_; }
    bool has(std::int32_t x) const { return x >= first_ && x <= last_; }
    long double at(std::int32_t x) const;
    std::int32_t first() const { return first_; }
    std::int32_t last() const { return last_; }
    // Median of the columns from..to that the profile holds; nothing if none.
    std::optional<long double> median(std::int32_t from, std::int32_t to) const;

private:
    std::int32_t first_;
    std::int32_t last_;
    long double rows_;
    std::span<const long double> offsets_;
    std::vector<std::int64_t> sums_;
};

struct Peak {
    std::int32_t column;
    long double excess;  // above the profile's median
    long double median;
};

// The profile's local maxima within `reach` of `predicted` that stand
// `threshold` above its median; the highest, or with `nearest` the one
// nearest the prediction.
std::optional<Peak> find_peak(const BandProfile& p, std::int32_t width, long double predicted, long double reach,
                              long double threshold, bool nearest);

// The width at half height of the peak, walking out from its column.
long double width_at_half(const BandProfile& p, const Peak& peak);

// The centroid over a window of half-width `half` that follows it, above a
// straight background through the medians of three columns beyond either
// side. Nothing when the window leaves the image or the feature vanishes.
std::optional<long double> centroid(const BandProfile& p, std::int32_t width, long double start, long double half);

// The middle value (the upper of the two middle ones); reorders `values`.
long double median_of(std::span<long double> values);

// floor(v) as a whole number. The cast after std::floor switches the x87
// rounding mode twice, which stalls; llrint rounds in the current mode, to
// within one of v, and one comparison corrects it.
inline std::int32_t whole_floor(long double v) {
    const long long r = std::llrint(v);
    return static_cast<std::int32_t>(static_cast<long double>(r) > v ? r - 1 : r);
}
inline std::int32_t whole_ceil(long double v) { return -whole_floor(-v); }

}  // namespace anglerot::trust
