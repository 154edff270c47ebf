// anglerot: the run sequence.
#include "frame/failure.hpp"
#include "image/raster.hpp"
#include "run/load_input.hpp"
#include "run/program_run.hpp"
#include "run/search.hpp"

using namespace anglerot;

int main() {
    run::set_up_run();
    run::Rasters r;
    const image::ImageSize size = run::load_input(r.source);
    run::search(r.source, size.width, size.height, r.strip, r.rotated);
    frame::normal_stop();
}
