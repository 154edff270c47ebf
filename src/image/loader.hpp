// The program's loading of "rotain.pgm" into the source raster.
#pragma once

#include "image/load_sequence.hpp"
#include "image/raster.hpp"

namespace anglerot::image {

// Every failure ends the run through the fatal stop; this returns only after
// the file has been read and closed.
ImageSize load(Raster& source);

}  // namespace anglerot::image
