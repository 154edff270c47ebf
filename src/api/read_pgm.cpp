// read_pgm(): the program's loading sequence, its stops turned into results.
#include <anglerot/anglerot.hpp>

#include <algorithm>
#include <cstring>
#include <new>

#include "api/fp_scope.hpp"
#include "api/public_measurement.hpp"
#include "image/input_file.hpp"
#include "image/load_sequence.hpp"
#include "image/raster.hpp"
#include "pipeline/diagnostic.hpp"
#include "pipeline/silent_voice.hpp"

namespace anglerot {


ReadResult read_pgm(const std::string& path) {
    // The reader's conversions do not depend on it, but the program reads in it.
    const api::FpScope fp;
    ReadResult result;
    image::Raster raster;
    if (!raster.reserved()) {
        result.status = Status::out_of_memory;
        result.diagnostic = pipeline::memory_diagnostic({});
        return result;
    }
    image::InputFile file;
    pipeline::SilentSteps steps;
    image::ImageSize size;
    try {
        size = image::load_sequence(path.c_str(), file, raster, steps);
    } catch (const pipeline::Stopped& stopped) {
        result.status = api::public_status(stopped.status);
        result.diagnostic = stopped.diagnostic;
        return result;
    }
    // A side of 0 or below reads no pixel; the search then finds no column,
    // as it does for an empty image.
    const int width = std::max(size.width, 0);
    const int height = std::max(size.height, 0);
    try {
        result.image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        result.status = Status::out_of_memory;
        result.diagnostic = pipeline::memory_diagnostic({});
        return result;
    }
    result.image.width = width;
    result.image.height = height;
    for (int y = 0; y < height; ++y) {
        const auto row = raster.row(y + 1);
        std::memcpy(result.image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    row.data(), static_cast<std::size_t>(width) * sizeof(std::int32_t));
    }
    return result;
}

const char* version() { return ANGLEROT_VERSION; }

}  // namespace anglerot
