// anglerot: the run sequence.
#include <csignal>

#include "analysis/fp_environment.hpp"
#include "run/load_input.hpp"
#include "image/raster.hpp"
#include "frame/failure.hpp"
#include "frame/file_access.hpp"
#include "run/search.hpp"

using namespace anglerot;

namespace {

void reserve_or_fail(const image::Raster& raster) {
    if (!raster.reserved()) frame::memory_failure();
}

}  // namespace

int main() {
    analysis::set_fp_environment();
    frame::hold_standard_descriptors();
    // A refused write must end in a diagnostic, not in a silent signal death.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    image::Raster source;
    reserve_or_fail(source);
    image::Raster strip(image::Raster::Layout::strip);
    reserve_or_fail(strip);
    image::Raster rotated(image::Raster::Layout::strip);
    reserve_or_fail(rotated);

    const image::ImageSize size = run::load_input(source);
    run::search(source, size.width, size.height, strip, rotated);
    frame::normal_stop();
}
