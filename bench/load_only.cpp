// anglerot_load_only: the program's run sequence up to the end of loading,
// then the normal stop. What the benchmark times against the yardstick.
#include <csignal>

#include "analysis/fp_environment.hpp"
#include "image/loader.hpp"
#include "image/raster.hpp"
#include "run/failure.hpp"
#include "run/file_access.hpp"

using namespace anglerot;

int main() {
    analysis::set_fp_environment();
    run::hold_standard_descriptors();
    std::signal(SIGPIPE, SIG_IGN);
    image::Raster source;
    image::Raster strip;
    image::Raster rotated;
    if (!source.reserved() || !strip.reserved() || !rotated.reserved()) run::system_failure("Memory allocation failed");
    image::load(source);
    run::normal_stop();
}
