// Small grey pictures of an image and of its strip, for a person to look at:
// reduced by block means and shown on a stated grey scale.
#pragma once

#include <cstdint>

#include "image/raster.hpp"
#include "report/png_data.hpp"

namespace anglerot::report {

// Values from `low` (black) to `high` (white), clipped beyond.
struct GreyScale {
    double low = 0;
    double high = 1;
};

struct Reduced {
    GreyPicture picture;
    int block_columns = 1;  // image columns per picture column
    int block_rows = 1;     // image rows per picture row
    GreyScale scale;        // the 1st and 99th percentiles of the block means
};

// Columns `first`..`first + columns - 1` of rows 1..rows, reduced by blocks of
// `block_columns` x `block_rows` and scaled to the percentiles of its own
// block means, or to `scale` when one is given.
Reduced reduce(const image::Raster& raster, int first, int columns, int rows, int block_columns, int block_rows,
               const GreyScale* scale = nullptr);

// The whole image in at most `longest` pixels a side, square blocks.
Reduced thumbnail(const image::Raster& raster, int width, int height, int longest = 200);

}  // namespace anglerot::report
