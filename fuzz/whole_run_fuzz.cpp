// The whole run on arbitrary bytes as "rotain.pgm": loading, the search, the
// records and "rota.in". Every stop becomes an exception so that the next
// input can follow in the same process.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "analysis/fp_environment.hpp"
#include "image/loader.hpp"
#include "image/raster.hpp"
#include "run/failure.hpp"
#include "run/search.hpp"

using namespace anglerot;

namespace {

image::Raster* source;
image::Raster* strip;
image::Raster* rotated;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    analysis::set_fp_environment();
    char pattern[] = "/tmp/anglerot-fuzz.XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    // Progress records and diagnostics would drown the fuzzer's own output.
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    run::set_diagnostic_fd(null_fd);
    run::set_process_end(run::throw_stopped);
    source = new image::Raster;
    strip = new image::Raster;
    rotated = new image::Raster;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen("rotain.pgm", "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    run::reset_for_next_run();
    source->clear();
    try {
        const image::ImageSize loaded = image::load(*source);
        run::search(*source, loaded.width, loaded.height, *strip, *rotated);
        run::normal_stop();
    } catch (const run::Stopped& stop) {
        // Only the documented statuses may end a run.
        if (stop.status < 0 || stop.status > 3) std::abort();
    }
    return 0;
}
