// What a reader should know before using a measured angle, as words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result/warning.hpp"
#include "run/search_trace.hpp"
#include "trust/bracket.hpp"
#include "trust/second_opinion.hpp"

namespace anglerot::trust {

// Limits, in degrees and columns; docs/trust.md gives the measurements behind them.
// A bracket wider than this holds more than the steps the search usually ends with.
inline constexpr float wide_range_degrees = 0.5f;
// The fit's own error on short slits, beyond its standard error.
inline constexpr float fit_model_degrees = 0.05f;
// Standard errors of the fit that a disagreement must pass.
inline constexpr float fit_error_multiple = 3.0f;
// Where the bracket is open or wide enough to hold the fit, the angle itself
// disagrees when it lies this far beyond the fit's standard errors.
inline constexpr float angle_off_degrees = 0.2f;
// Columns beyond the feature's width within which the fitted line must pass
// the brightest column, or the search measured something else.
inline constexpr float elsewhere_columns = 3.0f;

// The words and their meanings are result's table, which names these limits.
using result::Warning;
using result::WarningWord;
using result::warning_words;
static_assert(wide_range_degrees == 0.5f && fit_error_multiple == 3.0f && fit_model_degrees == 0.05f &&
                  angle_off_degrees == 0.2f && elsewhere_columns == 3.0f,
              "the meanings name the limits");

struct WarningInputs {
    const run::SearchTrace& trace;
    const Bracket& bracket;
    const SecondOpinion& fit;
    std::int32_t width;          // of the image
    std::int32_t unturned_peak;  // the image's brightest column mean, before any turn
};

// The warnings of `warning_words` that apply; none when there is nothing to say.
result::WarningSet warnings(const WarningInputs& in);

// The fitted line passes within `elsewhere_columns` plus the feature's width
// of `column` somewhere along the rows it spans.
bool passes_column(const SecondOpinion& fit, std::int32_t column);

// The fit may be trusted to disagree: it stands outside the bracket, widened
// on either side by its standard errors and its model error (an open side
// allows anything), or the search's angle lies further from the fit than its
// standard errors and angle_off_degrees.
bool disagrees(float angle, float fit_angle, float fit_error, const Bracket& bracket);

}  // namespace anglerot::trust
