// Strip rotation with hole filling, computed literally: the reference that
// the prepared turn (strip_turn.hpp) must match bit for bit.
#pragma once

#include <cstdint>

#include "image/raster.hpp"

namespace anglerot::analysis {

// Turns the width x height region of `source` about (centre_x, centre_y) into
// `destination` and fills its holes. Prints nothing: the run announces each
// turn itself.
void rotation(const image::Raster& source, std::int32_t width, std::int32_t height, float centre_x,
              float centre_y, float angle, image::Raster& destination);

}  // namespace anglerot::analysis
