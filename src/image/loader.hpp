// Reads "rotain.pgm" into the source raster (statements 28 to 51).
#pragma once

#include <cstdint>

#include "image/raster.hpp"

namespace anglerot::image {

struct ImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Every failure ends the run through the fatal stop; this returns only after
// the file has been read and closed.
ImageSize load(Raster& source);

}  // namespace anglerot::image
