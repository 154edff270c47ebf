/*
 * Sums a band of rows into one value per column and measures features on that profile. Columns
 * count from 1 and are clipped to the image when the profile is built; later reads go through
 * at(), which takes off the column's offset, or through median(). find_peak measures height from
 * the median of the whole profile and keeps that median in the Peak, from which width_at_half
 * derives its half level. centroid works apart from these: it needs only a starting column and
 * takes its background from beside its own window.
 */
#include "trust/band_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "trust/kth_smallest.hpp"

namespace anglerot::trust {

// `values` must not be empty, since the middle element is read unconditionally.
long double median_of(std::span<long double> values) {
    if (values.size() == 3) {
        const long double a = values[0], b = values[1], c = values[2];
        // The median of three without reordering: 5, 1, 3 gives max(1, min(5, 3)) = 3.
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

BandProfile::BandProfile(const image::Raster& source, std::int32_t width, std::int32_t top, std::int32_t bottom,
                         std::int32_t first, std::int32_t last, std::span<const long double> offsets)
    : first_(std::max(first, 1)), last_(std::min(last, width)), rows_(bottom - top + 1), offsets_(offsets) {
    // With nothing left after clipping, first_ stays above last_, so has() is false for every
    // column and median() gives nothing.
    if (last_ < first_) return;
    sums_.assign(static_cast<std::size_t>(last_ - first_ + 1), 0);
    for (std::int32_t y = top; y <= bottom; ++y) {
        const auto row = source.row(y);
        for (std::int32_t x = first_; x <= last_; ++x)
            sums_[static_cast<std::size_t>(x - first_)] += row[static_cast<std::size_t>(x - 1)];
    }
}

BandProfile::BandProfile(std::span<const std::int64_t> sums, std::int32_t sums_first, std::int32_t rows,
                         std::int32_t width, std::int32_t first, std::int32_t last,
                         std::span<const long double> offsets)
    : first_(std::max(first, 1)), last_(std::min(last, width)), rows_(rows), offsets_(offsets) {
    if (last_ < first_) return;
    // Element 0 of `sums` is column sums_first: with sums_first 5 and first_ 8, the copy starts at
    // element 3.
    const auto from = sums.begin() + (first_ - sums_first);
    sums_.assign(from, from + (last_ - first_ + 1));
}

long double BandProfile::at(std::int32_t x) const {
    const auto sum = static_cast<long double>(sums_[static_cast<std::size_t>(x - first_)]);
    // Offsets are indexed by the column itself, sums by the distance from first_. An offset is per
    // row, so it is scaled by the number of rows summed.
    return offsets_.empty() ? sum : sum - offsets_[static_cast<std::size_t>(x)] * rows_;
}

std::optional<long double> BandProfile::median(std::int32_t from, std::int32_t to) const {
    const std::int32_t lo = std::max(from, first_);
    const std::int32_t hi = std::min(to, last_);
    if (hi < lo) return std::nullopt;
    const auto n = static_cast<std::size_t>(hi - lo + 1);
    // Without levelled columns the values are the whole sums, as exact in
    // long double: their median is the same, selected faster.
    const bool levelled = !offsets_.empty() && std::any_of(offsets_.begin() + lo, offsets_.begin() + hi + 1,
                                                           [](long double o) { return o != 0; });
    // Three columns, the count centroid asks for on each side, go on to the min/max form in
    // median_of; more than 128 do not fit the array and go on to the vector.
    if (!levelled && n != 3) {
        std::array<std::int64_t, 128> sums;
        if (n <= sums.size()) {
            std::copy_n(sums_.begin() + (lo - first_), n, sums.begin());
            return static_cast<long double>(kth_smallest(std::span(sums.data(), n), n / 2));
        }
    }
    // Called for every band and centroid step: no allocation for the usual few dozen columns.
    std::array<long double, 128> small;
    std::vector<long double> large;
    long double* data = small.data();
    if (n > small.size()) {
        large.resize(n);
        data = large.data();
    }
    const std::span<long double> v(data, n);
    for (std::size_t i = 0; i < n; ++i) v[i] = at(lo + static_cast<std::int32_t>(i));
    return median_of(v);
}


// A fractional window edge weighs its pixel by the part inside, so
// the centroid does not lock to whole columns. Nothing when the window
// leaves the image or the feature vanishes.
std::optional<long double> centroid(const BandProfile& p, std::int32_t width, long double start, long double half) {
    long double c = start;
    for (int iteration = 0; iteration < 8; ++iteration) {
        const long double a = c - half;
        const long double z = c + half;
        // Column x covers x - 0.5 to x + 0.5, so the image reaches from 0.5 to width + 0.5.
        if (a < 0.5L || z > width + 0.5L) return std::nullopt;
        // The columns that hold the two edges. With c = 10.2 and half = 2 the window is 8.2 to
        // 12.2, so lo = 8 and hi = 12; column 8 then weighs 0.3, column 12 weighs 0.7, and the
        // weights add up to 4.
        const std::int32_t lo = whole_floor(a + 0.5L);
        const std::int32_t hi = whole_floor(z + 0.5L);
        const std::optional<long double> left = p.median(lo - 3, lo - 1);
        const std::optional<long double> right = p.median(hi + 1, hi + 3);
        if (!left && !right) return std::nullopt;
        // A side cut by the image edge: the other side stands for both.
        const long double bl = left.value_or(*right);
        const long double br = right.value_or(*left);
        // The middle columns of the two background triples, where the straight line takes the
        // values bl and br.
        const long double xl = lo - 2;
        const long double xr = hi + 2;
        long double s = 0, sx = 0;
        for (std::int32_t x = lo; x <= hi; ++x) {
            if (!p.has(x)) return std::nullopt;
            const long double inside = std::min<long double>(x + 0.5L, z) - std::max<long double>(x - 0.5L, a);
            // An edge lying exactly between two columns, such as z = 12.5, makes hi 13 with no
            // part of it inside.
            if (inside <= 0) continue;
            const long double background = bl + (br - bl) * (x - xl) / (xr - xl);
            const long double v = inside * (p.at(x) - background);
            s += v;
            sx += v * x;
        }
        // Without a positive sum above the background the division below has no meaning as a
        // centre.
        if (s <= 0) return std::nullopt;
        const long double next = sx / s;
        // Measured from the start and not from the last step, so that many small moves cannot
        // carry the window off to another feature.
        if (std::fabs(next - start) > half) return std::nullopt;
        // If the steps have not settled after eight rounds, the last centre is still returned.
        const bool settled = std::fabs(next - c) < 1e-5L;
        c = next;
        if (settled) break;
    }
    return c;
}

std::optional<Peak> find_peak(const BandProfile& p, std::int32_t width, long double predicted, long double reach,
                              long double threshold, bool nearest) {
    // Stopping one column short of the image's edges leaves each candidate a neighbour on both
    // sides; a profile narrower than the image is caught by the has() tests.
    const auto lo = std::max<std::int32_t>(whole_floor(predicted - reach), 2);
    const auto hi = std::min<std::int32_t>(whole_ceil(predicted + reach), width - 1);
    const std::optional<long double> median = p.median(p.first(), p.last());
    if (!median) return std::nullopt;
    std::optional<Peak> best;
    for (std::int32_t x = lo; x <= hi; ++x) {
        if (!p.has(x - 1) || !p.has(x + 1)) continue;
        const long double v = p.at(x);
        // Equal neighbours do not rule a column out, so each column of a flat top qualifies; only
        // a strictly better one replaces `best`, hence the leftmost wins a tie. The threshold is
        // compared with whole column sums, not with a mean per row.
        if (v < p.at(x - 1) || v < p.at(x + 1) || v - *median < threshold) continue;
        const Peak peak{x, v - *median, *median};
        if (!best) {
            best = peak;
        } else if (nearest ? std::fabs(x - predicted) < std::fabs(best->column - predicted)
                           : peak.excess > best->excess) {
            best = peak;
        }
    }
    return best;
}

long double width_at_half(const BandProfile& p, const Peak& peak) {
    const long double half = peak.median + peak.excess / 2;
    long double left = peak.column;
    long double right = peak.column;
    for (std::int32_t x = peak.column - 1; p.has(x); --x) {
        if (p.at(x) < half) {
            // Interpolates between x, below half, and x + 1, the last column not below it: values
            // 40 and 60 around a half of 50 put the edge at x + 0.5. If the profile ends first,
            // the edge stays at its last column.
            left = x + (half - p.at(x)) / (p.at(x + 1) - p.at(x));
            break;
        }
        left = x;
    }
    for (std::int32_t x = peak.column + 1; p.has(x); ++x) {
        if (p.at(x) < half) {
            right = x - (half - p.at(x)) / (p.at(x - 1) - p.at(x));
            break;
        }
        right = x;
    }
    // At least one column, even where the profile ends at the peak or its neighbours fall far
    // below the median.
    return std::max(right - left, 1.0L);
}

}  // namespace anglerot::trust
