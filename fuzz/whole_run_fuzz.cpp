// The whole run on arbitrary bytes as "rotain.pgm": loading, the search, the
// records and "rota.in". Every stop becomes an exception so that the next
// input can follow in the same process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "analysis/fp_environment.hpp"
#include "run/load_input.hpp"
#include "image/raster.hpp"
#include "fuzz_support.hpp"
#include "frame/failure.hpp"
#include "run/search.hpp"

using namespace anglerot;

namespace {

image::Raster* source;
image::Raster* strip;
image::Raster* rotated;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    analysis::set_fp_environment();
    std::string pattern = fuzzing::scratch_pattern("anglerot-fuzz");
    fuzzing::enter_scratch_directory(pattern.data());
    source = new image::Raster;
    strip = new image::Raster(image::Raster::Layout::strip);
    rotated = new image::Raster(image::Raster::Layout::strip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::write_input_file(data, size);
    frame::reset_for_next_run();
    source->clear();
    try {
        const image::ImageSize loaded = run::load_input(*source);
        run::search(*source, loaded.width, loaded.height, *strip, *rotated);
        frame::normal_stop();
    } catch (const frame::Stopped& stop) {
        // Only the documented statuses may end a run.
        if (stop.status < 0 || stop.status > 3) std::abort();
    }
    return 0;
}
