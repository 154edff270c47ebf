// The search and the assessment on a source raster the caller has loaded,
// as a result; shared by measure() and measure_file().
#pragma once

#include <anglerot/anglerot.hpp>

#include <cstdint>

#include "image/raster.hpp"

namespace anglerot::api {

// `strip` and `rotated` arrive zeroed. The caller has set the floating-point
// environment.
Measurement measure_raster(const image::Raster& source, std::int32_t width, std::int32_t height,
                           image::Raster& strip, image::Raster& rotated);

// Refused storage, before any statement ran.
Measurement out_of_memory();

}  // namespace anglerot::api
