// The pictures of one measured image, drawn where the image is in memory: a
// batch's worker draws them as it measures and leaves them as bytes in a
// file, so the report reads the frame again only when that file is missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/strip_turn.hpp"
#include "image/raster.hpp"
#include "report/findings.hpp"
#include "run/search_trace.hpp"

namespace anglerot::report {

// The thumbnail, and the strip before and after the chosen trial's turn.
// `strip` and `rotated` are work rasters; `source` holds the image. `turn`
// is prepared for the image's size unless it already is.
Pictures draw_pictures(const image::Raster& source, std::int32_t width, std::int32_t height,
                       const run::SearchTrace& trace, image::Raster& strip, image::Raster& rotated,
                       analysis::StripTurn& turn);

// The pictures as bytes, and back; empty when the bytes are not whole.
std::string picture_bytes(const Pictures& pictures);
std::optional<Pictures> pictures_from_bytes(std::string_view bytes);

// A picture as the page shows it, a PNG data URI; empty for no picture.
// Made only for the images the page shows: most pictures never get there.
std::string picture_uri(const Reduced& picture);
// The three URIs of `pictures`.
void make_uris(Pictures& pictures);

}  // namespace anglerot::report
