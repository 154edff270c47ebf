// measure(): the pipeline's search and assessment on an image in memory.
#include <anglerot/anglerot.hpp>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "api/fp_scope.hpp"
#include "api/public_measurement.hpp"
#include "image/raster.hpp"
#include "pipeline/silent_voice.hpp"
#include "run/search.hpp"

namespace anglerot {

namespace {

void check(const ImageView& view) {
    if (view.width < 0 || view.height < 0 || view.width > max_side || view.height > max_side) {
        throw std::invalid_argument("anglerot::measure: an image of " + std::to_string(view.width) + " x " +
                                    std::to_string(view.height) + " pixels; each side must lie in 0.." +
                                    std::to_string(max_side));
    }
    if (view.width == 0 || view.height == 0) return;
    if (view.pixels == nullptr) throw std::invalid_argument("anglerot::measure: null pixels");
    if (view.row_stride != 0 && view.row_stride < view.width) {
        throw std::invalid_argument("anglerot::measure: a row stride of " + std::to_string(view.row_stride) +
                                    " is shorter than a row of " + std::to_string(view.width));
    }
}

// The program's source raster after its load: the image from (1, 1), and
// zeros everywhere else, which a narrow image's strip reaches into.
void place(const ImageView& view, image::Raster& source) {
    // An empty image may come with no pixels at all.
    if (view.width == 0 || view.height == 0) return;
    const std::ptrdiff_t stride = view.row_stride == 0 ? view.width : view.row_stride;
    source.prefault_rows(view.height);
    for (int y = 0; y < view.height; ++y) {
        std::memcpy(source.row(y + 1).data(), view.pixels + y * stride,
                    static_cast<std::size_t>(view.width) * sizeof(std::int32_t));
    }
}

}  // namespace

Measurement measure(const ImageView& view) {
    check(view);
    const api::FpScope fp;
    // Fresh per call: they arrive zeroed, and only the pages the strip
    // touches cost anything.
    image::Raster strip(image::Raster::Layout::strip);
    image::Raster rotated(image::Raster::Layout::strip);
    if (!strip.reserved() || !rotated.reserved()) return api::to_public(pipeline::out_of_memory());
    // The search reads the image's columns and the 15 of its strip: within
    // the image's rows when it is that wide, so those are read in place.
    // A narrower image's strip reaches past its last column, where the
    // program holds zeros: that one is placed in a zeroed raster.
    const bool in_place = view.width >= run::strip_width && view.height > 0;
    image::Raster source = in_place ? image::Raster::borrowing(view.pixels, static_cast<std::size_t>(
                                                                                view.row_stride == 0 ? view.width
                                                                                                     : view.row_stride))
                                    : image::Raster();
    if (!source.reserved()) return api::to_public(pipeline::out_of_memory());
    if (!in_place) place(view, source);
    return api::to_public(pipeline::measure_loaded(source, {view.width, view.height}, strip, rotated));
}

Measurement measure(const Image& image) { return measure(image.view()); }

}  // namespace anglerot
