// The peak the search starts from: the unturned image's brightest column
// mean, by the search's own rule.
#pragma once

#include <cstdint>

#include "image/raster.hpp"

namespace anglerot::trust {

// The rule measures each column on its own, so the brightest column's value
// is the image's peak: that column alone is read, not the whole image.
// `column` is the brightest column as the search found it (from 1).
std::int32_t unturned_peak(const image::Raster& source, std::int32_t width, std::int32_t height,
                           std::int32_t column);

}  // namespace anglerot::trust
