// What a reader should know before using a measured angle, as words.
#pragma once

#include <cstdint>
#include <string>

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

struct WarningWord {
    const char* word;
    const char* meaning;
};

// The words in the order they are written; the report's legend and the
// documentation show these meanings.
inline constexpr WarningWord warning_words[] = {
    {"column-at-edge", "the strip or the feature at the brightest column is cut by the image's edge"},
    {"hot-column", "the brightest column is a hot column of the detector, not part of a feature"},
    {"flat", "no turn measured a higher peak than the image before any turn"},
    {"open-range", "on one side the search never saw the peak fall: the range is open there"},
    {"wide-range", "the range the peaks allow is wider than 0.5 degrees"},
    {"no-line", "no line-like feature to fit a second estimate to"},
    {"disagrees", "the fitted line lies outside the range by more than its errors allow"},
    {"elsewhere", "the fitted feature does not pass the brightest column: the search measured something else"},
    {"several-lines", "another line-like feature stands out nearly as well as the one fitted"},
};

struct WarningInputs {
    const run::SearchTrace& trace;
    const Bracket& bracket;
    const SecondOpinion& fit;
    std::int32_t width;          // of the image
    std::int32_t unturned_peak;  // the image's brightest column mean, before any turn
};

// The words of `warning_words` that apply, in its order, joined by ';';
// empty when there is nothing to say.
std::string warnings(const WarningInputs& in);

// The fitted line passes within `elsewhere_columns` plus the feature's width
// of `column` somewhere along the rows it spans.
bool passes_column(const SecondOpinion& fit, std::int32_t column);

// The fit may be trusted to disagree: it stands outside the bracket, widened
// on either side by its standard errors and its model error (an open side
// allows anything), or the search's angle lies further from the fit than its
// standard errors and angle_off_degrees.
bool disagrees(float angle, float fit_angle, float fit_error, const Bracket& bracket);

}  // namespace anglerot::trust
