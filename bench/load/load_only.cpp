// anglerot_load_only: the program's run sequence up to the end of loading,
// then the normal stop. What the benchmark times against the yardstick.
#include <csignal>

#include "analysis/fp_environment.hpp"
#include "run/load_input.hpp"
#include "image/raster.hpp"
#include "frame/failure.hpp"
#include "frame/file_access.hpp"

using namespace anglerot;

int main() {
    analysis::set_fp_environment();
    frame::hold_standard_descriptors();
    std::signal(SIGPIPE, SIG_IGN);
    image::Raster source;
    image::Raster strip(image::Raster::Layout::strip);
    image::Raster rotated(image::Raster::Layout::strip);
    if (!source.reserved() || !strip.reserved() || !rotated.reserved()) frame::memory_failure();
    run::load_input(source);
    frame::normal_stop();
}
