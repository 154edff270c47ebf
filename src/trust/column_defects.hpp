// Hot and dead columns of the detector over the whole frame: a column that
// stands out of its neighbours in every row, alone. A tilted feature lights
// only some rows of each column it crosses; one standing upright has flanks.
#pragma once

#include <cstdint>
#include <vector>

#include "image/raster.hpp"

namespace anglerot::trust {

struct ColumnDefects {
    // Per column from 1 (index 0 unused), what to take off each of its
    // pixels: above 0 a hot column, below 0 a dead one, 0 neither.
    std::vector<long double> offsets;
    bool hot(std::int32_t x) const;
    bool any(std::int32_t x) const;
};

// Each column's lower quartile over sampled rows, each row's level taken
// off first (a gradient down the image does no harm), against the median
// of the three columns either side; `pixel_noise` is one pixel's deviation.
ColumnDefects column_defects(const image::Raster& source, std::int32_t width, std::int32_t height,
                             long double pixel_noise);

}  // namespace anglerot::trust
