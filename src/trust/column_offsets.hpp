// Columns that stand out of their neighbours over the whole height of the
// image: hot columns of the detector, not a tilted feature, which spreads
// over the columns it crosses.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/raster.hpp"
#include "trust/robust_line.hpp"

namespace anglerot::trust {

// Per column from 1 (index 0 unused), what to take off each of its pixels:
// its lower quartile over the rows less the median of those of the three
// columns either side, where that stands above the noise; 0 elsewhere.
// Only columns within `reach` of the path are looked at, and the columns
// the path itself keeps to (a feature standing upright) are left alone.
std::vector<long double> column_offsets(const image::Raster& source, std::int32_t width, std::int32_t height,
                                        std::span<const Point> path, long double fwhm, long double reach,
                                        long double pixel_noise);

}  // namespace anglerot::trust
