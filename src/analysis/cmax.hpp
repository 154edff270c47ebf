// Column profile and peak column.
#pragma once

#include <cstdint>

#include "image/raster.hpp"

namespace anglerot::analysis {

// Measures columns 10..width over rows 1..height. `peak_value` is always
// written; `peak_column` only when some profile value is above 0.
void cmax(const image::Raster& raster, std::int32_t width, std::int32_t height, std::int32_t& peak_value,
          std::int32_t& peak_column);

}  // namespace anglerot::analysis
