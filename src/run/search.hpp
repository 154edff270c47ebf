// The angle search: turns the strip beside the brightest column trial by
// trial and writes the best angle, in degrees, to "rota.in".
#pragma once

#include <cstdint>

#include "image/raster.hpp"

namespace anglerot::run {

inline constexpr int trial_capacity = 555;
inline constexpr int strip_width = 15;

// Ends by writing "rota.in", or through a stop when the image cannot be
// measured or an operation fails.
void search(const image::Raster& source, std::int32_t width, std::int32_t height, image::Raster& strip,
            image::Raster& rotated);

}  // namespace anglerot::run
