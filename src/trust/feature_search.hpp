// Where in the whole frame the most significant line-like feature lies:
// rows summed into coarse bands, ridges in each band, linked into tracks
// across the bands. Column defects take no part.
#pragma once

#include <cstdint>
#include <optional>

#include "image/raster.hpp"
#include "trust/column_defects.hpp"

namespace anglerot::trust {

// A rough guide to a feature: its column is intercept + slope * row.
struct Guide {
    long double intercept = 0;
    long double slope = 0;
    long double score = 0;      // the ridges' excess over their noise, summed along the track
    std::int32_t bands = 0;     // coarse bands the track holds
    std::int32_t first_row = 0;
    std::int32_t last_row = 0;
    long double column_at(long double row) const { return intercept + slope * row; }
};

struct FeatureSearch {
    std::optional<Guide> strongest;
    // Another track, away from the strongest, that stands out nearly as well.
    std::optional<Guide> runner_up;
};

FeatureSearch search_features(const image::Raster& source, std::int32_t width, std::int32_t height,
                              const ColumnDefects& defects, long double pixel_noise);

}  // namespace anglerot::trust
