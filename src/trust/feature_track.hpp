// Following a bright, roughly vertical feature down the image, band of rows by
// band of rows, from where a guide says it lies.
#pragma once

#include <cstdint>
#include <vector>

#include "image/raster.hpp"
#include "trust/column_defects.hpp"
#include "trust/feature_search.hpp"
#include "trust/robust_line.hpp"

namespace anglerot::trust {

struct Track {
    // The feature's centre in each band of rows where it stands out: the
    // band's middle row and the sub-pixel column, both counted from 1.
    std::vector<Point> points;
    long double fwhm = 0;          // the feature's width at half its height, in columns
    long double pixel_noise = 0;   // standard deviation of one pixel's noise
    std::int32_t band_rows = 0;
    std::int32_t bands = 0;
};

// Bands hold a few rows each, so that a faint feature still stands out,
// and few enough that a tilted one moves little within a band.
std::int32_t band_rows_for(std::int32_t height);

// The noise of one pixel near `column`, from the differences of neighbours
// along sampled rows: a gradient or a few sharp features barely change
// their median.
long double pixel_noise(const image::Raster& source, std::int32_t width, std::int32_t height, std::int32_t column);

// Starts in the band where the feature stands out most along `guide`, then
// walks up and down, predicting each band's position from the last ones,
// over profiles with the column defects levelled.
Track track_feature(const image::Raster& source, std::int32_t width, std::int32_t height, const Guide& guide,
                    const ColumnDefects& defects, long double noise);

}  // namespace anglerot::trust
