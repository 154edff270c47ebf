#include "trust/feature_track.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "trust/band_profile.hpp"
#include "trust/column_offsets.hpp"
#include "trust/kth_smallest.hpp"

namespace anglerot::trust {

namespace {

// A band's maximum must stand this many of its own noise deviations above
// the band's median: pure noise almost never does, over a whole image.
constexpr long double detection_sigmas = 6.0L;
// Before the slope is known, a band may move this far per row (tan 15 degrees).
constexpr long double steepest = 0.27L;
// Once it is known, a band strays from the prediction by at most this per row.
constexpr long double stray = 0.05L;
// Before the width is measured, the centroid's half-window.
constexpr std::int32_t first_half_window = 8;
// The noise is measured on this many rows, this many columns either side
// of the brightest column.
constexpr std::int32_t noise_rows = 32;
constexpr std::int32_t noise_columns = 64;
// The furthest a band is looked for from its prediction, in columns.
constexpr long double widest_reach = 24.0L;

// Three standard deviations of a bell-shaped profile either side, and a column to spare.
long double half_window(long double fwhm) { return std::clamp(1.3L * fwhm + 1.0L, 2.0L, 16.0L); }

struct Band {
    std::int32_t top;
    std::int32_t bottom;
    long double middle() const { return (static_cast<long double>(top) + bottom) / 2; }
    std::int32_t rows() const { return bottom - top + 1; }
};

// The median slope of the last few points: a wild one does not turn the path.
long double recent_slope(const std::vector<Point>& path) {
    constexpr std::size_t last = 8;
    const std::size_t n = std::min<std::size_t>(path.size(), last);
    std::array<long double, last * (last - 1) / 2> slopes;
    std::size_t count = 0;
    for (std::size_t i = path.size() - n; i < path.size(); ++i)
        for (std::size_t j = i + 1; j < path.size(); ++j)
            slopes[count++] = (path[j].x - path[i].x) / (path[j].y - path[i].y);
    return count == 0 ? 0.0L : median_of(std::span(slopes.data(), count));
}

std::vector<Band> bands_of(std::int32_t height, std::int32_t band_rows) {
    std::vector<Band> bands;
    for (std::int32_t top = 1; top <= height; top += band_rows)
        bands.push_back({top, std::min(top + band_rows - 1, height)});
    return bands;
}

// Each band's sums over the columns near the guide, read once for the
// search for the start, the walk, and a second walk: the rows are the cost,
// each on a page of its own. Profiles reaching beyond them are read afresh.
class BandCache {
public:
    static constexpr std::int32_t reach = 20;
    BandCache(const image::Raster& source, std::int32_t width, const std::vector<Band>& bands, const Guide& guide)
        : source_(source), width_(width), bands_(bands), guide_(guide), entries_(bands.size()) {}

    BandProfile profile(std::size_t i, std::int32_t first, std::int32_t last, std::span<const long double> offsets) {
        const Band& b = bands_[i];
        Entry& e = entries_[i];
        if (!e.read) {
            const auto at = static_cast<std::int32_t>(std::lround(guide_.column_at(b.middle())));
            const BandProfile read(source_, width_, b.top, b.bottom, at - reach, at + reach);
            e.first = read.first();
            e.last = read.last();
            e.sums.assign(read.sums().begin(), read.sums().end());
            e.read = true;
        }
        if (!e.sums.empty() && std::max(first, 1) >= e.first && std::min(last, width_) <= e.last)
            return BandProfile(e.sums, e.first, b.rows(), width_, first, last, offsets);
        return BandProfile(source_, width_, b.top, b.bottom, first, last, offsets);
    }

private:
    struct Entry {
        bool read = false;
        std::int32_t first = 0;
        std::int32_t last = 0;
        std::vector<std::int64_t> sums;
    };
    const image::Raster& source_;
    std::int32_t width_;
    const std::vector<Band>& bands_;
    const Guide& guide_;
    std::vector<Entry> entries_;
};

}  // namespace

std::int32_t band_rows_for(std::int32_t height) { return std::clamp<std::int32_t>(height / 32, 2, 16); }

long double pixel_noise(const image::Raster& source, std::int32_t width, std::int32_t height,
                        std::int32_t column) {
    // A few dozen rows of the columns around the feature: the noise there is
    // what the feature's centres see, and a big image costs no more.
    const std::int32_t first = std::max<std::int32_t>(column - noise_columns, 1);
    const std::int32_t last = std::min<std::int32_t>(column + noise_columns, width);
    const std::int32_t every = std::max<std::int32_t>(height / noise_rows, 1);
    std::vector<std::int64_t> steps;
    for (std::int32_t y = 1; y <= height; y += every) {
        const auto row = source.row(y);
        for (std::int32_t x = first; x < last; ++x) {
            const std::int64_t step = static_cast<std::int64_t>(row[static_cast<std::size_t>(x)]) -
                                      row[static_cast<std::size_t>(x - 1)];
            steps.push_back(step < 0 ? -step : step);
        }
    }
    if (steps.empty()) return 0.5L;
    const std::int64_t mid = kth_smallest(std::span(steps), steps.size() / 2);
    // The difference of two pixels has twice one pixel's variance.
    return std::max(1.4826L * static_cast<long double>(mid) / std::sqrt(2.0L), 0.5L);
}

namespace {

// One walk along the feature, over profiles levelled by `offsets` (if any).
Track follow(std::int32_t width, std::int32_t band_rows, const std::vector<Band>& bands, BandCache& cache,
             const Guide& guide, std::span<const long double> offsets, long double noise) {
    Track track;
    track.band_rows = band_rows;
    track.pixel_noise = noise;
    track.bands = static_cast<std::int32_t>(bands.size());
    const auto threshold = [&](const Band& b) {
        return detection_sigmas * track.pixel_noise * std::sqrt(static_cast<long double>(b.rows()));
    };
    const auto profile = [&](const Band& b, long double centre, long double reach, long double half) {
        const std::int32_t margin = whole_ceil(reach + half) + 4;
        const auto at = static_cast<std::int32_t>(std::lround(centre));
        return cache.profile(static_cast<std::size_t>((b.top - 1) / track.band_rows), at - margin, at + margin,
                             offsets);
    };
    // Where the feature stands out most along the guide.
    std::optional<Peak> start_peak;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const long double along = guide.column_at(bands[i].middle());
        const BandProfile p = profile(bands[i], along, 2, first_half_window);
        const std::optional<Peak> peak = find_peak(p, width, along, 2, threshold(bands[i]), false);
        if (peak && (!start_peak || peak->excess > start_peak->excess)) {
            start_peak = peak;
            start = i;
        }
    }
    if (!start_peak) return track;
    track.fwhm = width_at_half(profile(bands[start], guide.column_at(bands[start].middle()), 2, first_half_window),
                               *start_peak);
    const long double half = half_window(track.fwhm);

    const auto locate = [&](const Band& b, long double predicted, long double reach, bool nearest)
        -> std::optional<Point> {
        const BandProfile p = profile(b, predicted, reach, half);
        const std::optional<Peak> peak = find_peak(p, width, predicted, reach, threshold(b), nearest);
        if (!peak) return std::nullopt;
        const std::optional<long double> c = centroid(p, width, peak->column, half);
        if (!c) return std::nullopt;
        return Point{b.middle(), *c};
    };

    const std::optional<Point> first = locate(bands[start], start_peak->column, 1, false);
    if (!first) return track;
    track.points.push_back(*first);
    for (const int direction : {-1, 1}) {
        std::vector<Point> path{*first};
        for (auto i = static_cast<std::ptrdiff_t>(start) + direction;
             i >= 0 && i < static_cast<std::ptrdiff_t>(bands.size()); i += direction) {
            const Band& b = bands[static_cast<std::size_t>(i)];
            const bool known = path.size() >= 3;
            const long double rows = std::fabs(b.middle() - path.back().y);
            const long double predicted = path.back().x + recent_slope(path) * (b.middle() - path.back().y);
            const long double reach = std::min(std::ceil((known ? stray : steepest) * rows) + 2.0L, widest_reach);
            if (const std::optional<Point> found = locate(b, predicted, reach, known)) {
                path.push_back(*found);
                track.points.push_back(*found);
            }
        }
    }
    std::sort(track.points.begin(), track.points.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
    return track;
}

}  // namespace

Track track_feature(const image::Raster& source, std::int32_t width, std::int32_t height, const Guide& guide,
                    const ColumnDefects& defects, long double noise) {
    const std::int32_t band_rows = band_rows_for(height);
    const std::vector<Band> bands = bands_of(height, band_rows);
    BandCache cache(source, width, bands, guide);
    const Track rough = follow(width, band_rows, bands, cache, guide, defects.offsets, noise);
    if (rough.points.empty()) return rough;
    // A hot column the feature crosses or passes, too faint to stand out of
    // the whole frame, would still pull its centres: levelled, the second
    // walk no longer sees it.
    const long double reach = widest_reach + half_window(rough.fwhm) + 4;
    std::vector<long double> offsets =
        column_offsets(source, width, height, rough.points, rough.fwhm, reach, noise);
    bool more = false;
    for (std::size_t x = 0; x < offsets.size(); ++x) {
        if (defects.offsets[x] != 0 || offsets[x] == 0) {
            offsets[x] = defects.offsets[x];
        } else {
            more = true;
        }
    }
    if (!more) return rough;
    return follow(width, band_rows, bands, cache, guide, offsets, noise);
}

}  // namespace anglerot::trust
