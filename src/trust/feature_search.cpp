#include "trust/feature_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "trust/band_profile.hpp"
#include "trust/robust_line.hpp"

namespace anglerot::trust {

namespace {

constexpr std::int32_t most_bands = 32;
constexpr std::int32_t rows_per_band = 8;  // read at most, spread over the band
// A ridge's background: the columns this far either side, beyond most widths.
constexpr std::int32_t background_distance = 10;
constexpr long double ridge_sigmas = 5.0L;
constexpr std::size_t ridges_per_band = 8;
// A track moves at most tan 15 degrees per row between bands, and a few columns.
constexpr long double steepest = 0.27L;
constexpr long double slack = 3.0L;
constexpr std::int32_t widest_gap = 3;  // bands a track may skip
constexpr std::int32_t least_bands = 3;
// A second track stands out if it is this long (part of the bands) and
// this strong (part of the strongest's score).
constexpr long double runner_up_length = 0.25L;
constexpr long double runner_up_strength = 0.25L;
// Ridges this close to the strongest track's line belong to it.
constexpr long double own_columns = 8.0L;

struct Ridge {
    std::int32_t band;
    long double row;
    long double column;
    long double significance;
    long double score = 0;
    std::ptrdiff_t previous = -1;
    bool taken = false;
};

struct Coarse {
    std::vector<Ridge> ridges;
    std::int32_t bands = 0;
    long double band_rows = 0;
};

// One band's ridges: local maxima of a three-column sum above the mean of
// the same sums `background_distance` either side, so a gradient cancels.
// Twice the excess, to stay in whole numbers.
void band_ridges(const std::vector<std::int64_t>& p, std::int32_t width, std::int32_t band, long double row,
                 long double noise, std::vector<Ridge>& out, std::vector<std::int64_t>& e) {
    // Columns x - 1 to x + 1, from 1; p holds column x at x - 1.
    const auto sum3 = [&](std::int32_t x) {
        return p[static_cast<std::size_t>(x - 2)] + p[static_cast<std::size_t>(x - 1)] + p[static_cast<std::size_t>(x)];
    };
    const std::int32_t lo = background_distance + 2;
    const std::int32_t hi = width - background_distance - 1;
    if (hi < lo) return;
    // Only lo..hi are written and read.
    e.resize(static_cast<std::size_t>(width) + 2);
    for (std::int32_t x = lo; x <= hi; ++x)
        e[static_cast<std::size_t>(x)] = 2 * sum3(x) - sum3(x - background_distance) - sum3(x + background_distance);
    // A whole number is below a bound exactly when it is below the bound's ceiling.
    const auto least = static_cast<std::int64_t>(std::ceil(2 * ridge_sigmas * noise));
    std::vector<Ridge> found;
    for (std::int32_t x = lo + 1; x < hi; ++x) {
        const std::int64_t v = e[static_cast<std::size_t>(x)];
        if (v < least || v < e[static_cast<std::size_t>(x - 1)] || v <= e[static_cast<std::size_t>(x + 1)]) continue;
        found.push_back({band, row, static_cast<long double>(x), static_cast<long double>(v) / (2 * noise)});
    }
    const std::size_t keep = std::min(found.size(), ridges_per_band);
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                      [](const Ridge& a, const Ridge& b) { return a.significance > b.significance; });
    out.insert(out.end(), found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep));
}

Coarse coarse_ridges(const image::Raster& source, std::int32_t width, std::int32_t height,
                     const ColumnDefects& defects, long double pixel_noise) {
    Coarse c;
    c.bands = std::clamp<std::int32_t>(height / rows_per_band, 1, most_bands);
    c.band_rows = static_cast<long double>(height) / c.bands;
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::int64_t> p(w), e;
    const std::vector<std::int32_t> zeros(w, 0);
    std::vector<std::int32_t> defective;
    for (std::int32_t x = 1; x <= width; ++x)
        if (defects.any(x)) defective.push_back(x);
    for (std::int32_t b = 0; b < c.bands; ++b) {
        const auto top = static_cast<std::int32_t>(std::floor(b * c.band_rows)) + 1;
        const auto bottom = static_cast<std::int32_t>(std::floor((b + 1) * c.band_rows));
        const std::int32_t every = std::max<std::int32_t>((bottom - top + 1) / rows_per_band, 1);
        // All the band's rows at once, a column at a time: one store per column.
        // Missing rows read as zeros.
        const std::int32_t* from[rows_per_band];
        std::int32_t rows = 0;
        for (std::int32_t y = top; y <= bottom && rows < rows_per_band; y += every, ++rows)
            from[rows] = source.row(y).data();
        for (std::int32_t r = rows; r < rows_per_band; ++r) from[r] = zeros.data();
        for (std::size_t x = 0; x < w; ++x) {
            std::int64_t sum = 0;
#pragma GCC unroll 8
            for (std::int32_t r = 0; r < rows_per_band; ++r) sum += from[r][x];
            p[x] = sum;
        }
        for (const std::int32_t x : defective)
            p[static_cast<std::size_t>(x - 1)] -= std::llround(defects.offsets[static_cast<std::size_t>(x)] * rows);
        // Three columns summed, less the mean of two such sums: 4.5 pixels' variance per row.
        const long double noise = pixel_noise * std::sqrt(4.5L * rows);
        band_ridges(p, width, b, (top + bottom) / 2.0L, noise, c.ridges, e);
    }
    return c;
}

// The best track by dynamic programming over the bands: each ridge's score
// is its significance plus the best score it can continue.
std::optional<Guide> best_track(std::vector<Ridge>& ridges, long double band_rows) {
    std::ptrdiff_t best = -1;
    for (std::size_t i = 0; i < ridges.size(); ++i) {
        Ridge& r = ridges[i];
        r.score = 0;
        r.previous = -1;
        if (r.taken) continue;
        r.score = r.significance;
        for (std::size_t j = 0; j < i; ++j) {
            const Ridge& q = ridges[j];
            const std::int32_t gap = r.band - q.band;
            if (q.taken || gap < 1 || gap > widest_gap + 1) continue;
            if (std::fabs(r.column - q.column) > steepest * gap * band_rows + slack) continue;
            if (q.score + r.significance > r.score) {
                r.score = q.score + r.significance;
                r.previous = static_cast<std::ptrdiff_t>(j);
            }
        }
        if (best < 0 || r.score > ridges[static_cast<std::size_t>(best)].score) best = static_cast<std::ptrdiff_t>(i);
    }
    if (best < 0) return std::nullopt;
    std::vector<Point> points;
    for (std::ptrdiff_t i = best; i >= 0; i = ridges[static_cast<std::size_t>(i)].previous)
        points.push_back({ridges[static_cast<std::size_t>(i)].row, ridges[static_cast<std::size_t>(i)].column});
    if (points.size() < static_cast<std::size_t>(least_bands)) return std::nullopt;
    const std::optional<Line> line = robust_line(points);
    if (!line) return std::nullopt;
    Guide g;
    g.intercept = line->intercept;
    g.slope = line->slope;
    g.score = ridges[static_cast<std::size_t>(best)].score;
    g.bands = static_cast<std::int32_t>(points.size());
    g.first_row = static_cast<std::int32_t>(points.back().y);
    g.last_row = static_cast<std::int32_t>(points.front().y);
    return g;
}

}  // namespace

FeatureSearch search_features(const image::Raster& source, std::int32_t width, std::int32_t height,
                              const ColumnDefects& defects, long double pixel_noise) {
    FeatureSearch s;
    Coarse c = coarse_ridges(source, width, height, defects, pixel_noise);
    s.strongest = best_track(c.ridges, c.band_rows);
    if (!s.strongest) return s;
    const long double smear = std::fabs(s.strongest->slope) * c.band_rows;
    for (Ridge& r : c.ridges)
        r.taken = std::fabs(r.column - s.strongest->column_at(r.row)) <= own_columns + smear;
    const std::optional<Guide> next = best_track(c.ridges, c.band_rows);
    if (next && next->bands >= runner_up_length * c.bands && next->score >= runner_up_strength * s.strongest->score)
        s.runner_up = next;
    return s;
}

}  // namespace anglerot::trust
