// The program's run, written once for its main and the batch's workers: a
// worker gives it its own loading and keeps its rasters, takes the search's
// trace and goes on to the next frame; the records and stops stay the
// program's, so a worker's output is the program's.
#pragma once

#include <functional>
#include <memory>

#include "image/raster.hpp"
#include "image/load_sequence.hpp"
#include "run/search_trace.hpp"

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

// How a run that ends normally ends: as the program's does, or by returning
// for the next frame once its output is written out.
enum class RunEnd { exit, next_frame };

// What a run is given: where its rasters live, how its image is loaded, who
// takes the search's trace and how it ends. The defaults are the program's.
struct RunParts {
    // Rasters kept from one run to the next, made at the first; none: the
    // run's own.
    std::unique_ptr<Rasters>* kept = nullptr;
    // Loads the image into the source raster, its records and stops
    // included; none: the program's loading of rotain.pgm.
    std::function<image::ImageSize(image::Raster& source)> load;
    // Given every turn of the search once it has ended normally; with it the
    // search keeps its trace, without it the search is the program's alone.
    std::function<void(Rasters&, image::ImageSize, const SearchTrace&)> traced;
    RunEnd end = RunEnd::exit;
    // With `traced` only: whether the angle also goes to rota.in.
    ResultFile result = ResultFile::write;
};

// The program's run: its set-up, the rasters, the loading, the search with
// its records and stops, and the normal stop. Returns only for
// RunEnd::next_frame, after a normal end.
void run_program(const RunParts& parts = {});

}  // namespace anglerot::run
