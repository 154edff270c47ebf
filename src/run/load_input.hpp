// The program's loading of "rotain.pgm" into the source raster: the loading
// sequence with the run's records and stops.
#pragma once

#include "image/load_sequence.hpp"
#include "image/raster.hpp"

namespace anglerot::run {

// Every failure ends the run through the fatal stop; this returns only after
// the file has been read and closed.
image::ImageSize load_input(image::Raster& source);
// The same through a file the caller has set up (bytes it has read already,
// a file read in windows, or one never to be opened for writing), into a
// source that may hold an earlier image (image::PassedPixels::zeroed) whose
// cells outside the new one the caller zeros itself.
image::ImageSize load_input(image::Raster& source, image::InputFile& file,
                            image::PassedPixels passed = image::PassedPixels::kept);

}  // namespace anglerot::run
