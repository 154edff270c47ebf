#include "trust/second_opinion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "trust/feature_track.hpp"
#include "trust/robust_line.hpp"

namespace anglerot::trust {

namespace {

// What makes a line: enough bands on it, a length of many widths (a round
// blob is as long as it is wide), and bands that sit on it to a fraction of
// a column.
constexpr std::size_t least_points = 4;
constexpr std::int32_t least_rows = 32;
constexpr long double least_length_in_widths = 8.0L;
constexpr long double widest_scatter = 0.5L;
// Of the bands between the line's ends, at least this part must be on it.
constexpr long double least_coverage = 0.5L;

}  // namespace

SecondOpinion second_opinion(const image::Raster& source, std::int32_t width, std::int32_t height,
                             std::int32_t peak_column) {
    SecondOpinion opinion;
    const long double noise = pixel_noise(source, width, height, peak_column);
    const ColumnDefects defects = column_defects(source, width, height, noise);
    opinion.peak_column_hot = defects.hot(peak_column);
    const FeatureSearch found = search_features(source, width, height, defects, noise);
    Guide guide;
    guide.intercept = peak_column;
    if (found.strongest) guide = *found.strongest;
    opinion.several_lines = found.runner_up.has_value();
    const Track track = track_feature(source, width, height, guide, defects, noise);
    opinion.fwhm = static_cast<float>(track.fwhm);
    if (track.points.size() < least_points) return opinion;
    const std::optional<Line> line = robust_line(track.points);
    if (!line) return opinion;

    // The bands the line keeps.
    long double first = 0, last = 0;
    std::size_t on_line = 0;
    for (const Point& p : track.points) {
        const long double r = p.x - line->intercept - line->slope * p.y;
        if (std::fabs(r) > 3 * std::max(line->scale, 0.1L)) continue;
        if (on_line == 0) first = p.y;
        last = p.y;
        ++on_line;
    }
    const auto spanned = static_cast<std::int32_t>(last - first) + track.band_rows;
    opinion.rows_spanned = spanned;
    const long double bands_between = static_cast<long double>(spanned) / track.band_rows;
    if (on_line < least_points || spanned < least_rows || spanned < least_length_in_widths * track.fwhm ||
        line->scale > widest_scatter || on_line < least_coverage * bands_between)
        return opinion;

    // The feature's column grows by `slope` per row down; the turn that
    // stands it upright goes the other way.
    const long double to_degrees = 180.0L / std::numbers::pi_v<long double>;
    opinion.angle = static_cast<float>(-std::atan(line->slope) * to_degrees);
    opinion.error = static_cast<float>(line->slope_error / (1 + line->slope * line->slope) * to_degrees);
    opinion.first_row = static_cast<float>(first);
    opinion.first_column = static_cast<float>(line->intercept + line->slope * first);
    opinion.last_row = static_cast<float>(last);
    opinion.last_column = static_cast<float>(line->intercept + line->slope * last);
    return opinion;
}

}  // namespace anglerot::trust
