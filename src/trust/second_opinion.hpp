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
    // no line-like feature.
    std::optional<float> angle;
    std::optional<float> error;  // standard error of `angle`
    std::int32_t rows_spanned = 0;  // from the first band on the line to the last
    float fwhm = 0.0f;              // the feature's width, in columns
    // Where the line runs, when there is one: its column at the first and
    // the last row it spans, both from 1.
    float first_row = 0.0f, first_column = 0.0f;
    float last_row = 0.0f, last_column = 0.0f;
    bool several_lines = false;      // another line-like feature stands out nearly as well
    bool peak_column_hot = false;    // the brightest column is a hot column of the detector
};

// The feature is searched for over the whole frame; `peak_column`, the
// brightest column as the search found it (from 1), is where the walk
// starts when no track stands out of the frame.
SecondOpinion second_opinion(const image::Raster& source, std::int32_t width, std::int32_t height,
                             std::int32_t peak_column);

}  // namespace anglerot::trust
