// Strip rotation with hole filling.
#pragma once

#include <cstdint>

#include "image/raster.hpp"

namespace anglerot::analysis {

// Announces the angle in degrees on standard output (statement 31), then turns
// the width x height region of `source` about (centre_x, centre_y) into
// `destination` and fills its holes.
void rotation(const image::Raster& source, std::int32_t width, std::int32_t height, float centre_x,
              float centre_y, float angle, image::Raster& destination);

}  // namespace anglerot::analysis
