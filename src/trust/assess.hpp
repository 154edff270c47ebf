// Everything said about one measured image's angle, from the image and its
// traced search: the bracket, the second opinion and the warnings.
#pragma once

#include <cstdint>
#include <string>

#include "image/raster.hpp"
#include "result/warning.hpp"
#include "run/search_trace.hpp"
#include "trust/bracket.hpp"
#include "trust/second_opinion.hpp"

namespace anglerot::trust {

struct Assessment {
    Bracket bracket;
    SecondOpinion fit;
    result::WarningSet warnings;
};

// `source` holds the image the search measured, as it was loaded.
Assessment assess(const image::Raster& source, std::int32_t width, std::int32_t height,
                  const run::SearchTrace& trace);

}  // namespace anglerot::trust
