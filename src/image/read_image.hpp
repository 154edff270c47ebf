// Loading a grey map into a raster for a program of its own: the program's
// reading rules and failures, without its diagnostics, records or stops.
#pragma once

#include <string>

#include "image/load_sequence.hpp"
#include "image/raster.hpp"

namespace anglerot::image {

struct ImageRead {
    ImageSize size;
    int failed_at = 0;   // the statement that failed (28 to 51), 0 after a load
    std::string error;   // its error text, as the program would report it
    bool ok() const { return failed_at == 0; }
};

// Reads the file at `path` as the program reads "rotain.pgm", but never opens
// it for writing. Prints nothing
// and touches no state of the run's frame.
ImageRead read_image(const char* path, Raster& raster);

}  // namespace anglerot::image
