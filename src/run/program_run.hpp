// The pieces of the program's run that its main and the batch's workers
// share: the process set-up, the three rasters and the progress record of a
// frame read by a decoder.
#pragma once

#include "image/raster.hpp"

namespace anglerot::run {

// The floating-point environment, descriptors 0 to 2 held open, and SIGPIPE
// and SIGXFSZ ignored: a refused write must end in a diagnostic, not in a
// silent signal death.
void set_up_run();

// The source raster and the search's two work rasters, each reserved in
// turn or the program's memory stop.
struct Rasters {
    Rasters();
    Rasters(const Rasters&) = delete;
    Rasters& operator=(const Rasters&) = delete;
    image::Raster source;
    image::Raster strip;
    image::Raster rotated;
};

// The record the loader writes once the header is read, for a frame whose
// header another reader took.
void announce_reading();

}  // namespace anglerot::run
