// A second estimate of the turn that stands the bright feature upright,
// independent of the search: a straight line through the feature's centre
// in every band of rows.
#pragma once

#include <cstdint>
#include <optional>

#include "image/raster.hpp"

namespace anglerot::trust {

struct SecondOpinion {
    // Degrees, in the sense of the search's result; both empty when there is
    // no line-like feature at the brightest column.
    std::optional<float> angle;
    std::optional<float> error;  // standard error of `angle`
    std::int32_t rows_spanned = 0;  // from the first band on the line to the last
    float fwhm = 0.0f;              // the feature's width, in columns
};

// `peak_column` is the brightest column as the search found it (from 1).
SecondOpinion second_opinion(const image::Raster& source, std::int32_t width, std::int32_t height,
                             std::int32_t peak_column);

}  // namespace anglerot::trust
