// Measures every image of a batch again with the project's own library, in
// parallel, and draws the pictures of those shown in detail.
#pragma once

#include <vector>

#include "report/findings.hpp"
#include "report/image_row.hpp"

namespace anglerot::report {

// One entry per row. Rows whose run stopped before its search are not read
// again. `jobs` threads, each with three rasters of its own. Throws
// std::bad_alloc when the rasters cannot be had.
std::vector<Findings> recompute(const std::vector<ImageRow>& rows, const std::vector<bool>& detailed, unsigned jobs);

// One image, with rasters given (reused from image to image).
Findings recompute_one(const ImageRow& row, bool detailed, image::Raster& source, image::Raster& strip,
                       image::Raster& rotated);

}  // namespace anglerot::report
