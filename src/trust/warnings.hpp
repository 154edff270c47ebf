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

struct WarningInputs {
    const run::SearchTrace& trace;
    const Bracket& bracket;
    const SecondOpinion& fit;
    std::int32_t width;          // of the image
    std::int32_t unturned_peak;  // the image's brightest column mean, before any turn
};

// The words, in this order, joined by ';'; empty when there is nothing to say:
//   column-at-edge  the strip or the feature at the brightest column is cut by the image's edge
//   flat            no turn measured more than the unturned image
//   open-range      a side of the bracket is empty
//   wide-range      the bracket is wider than wide_range_degrees
//   no-line         no line-like feature to fit
//   disagrees       the fit lies outside the bracket by more than its errors allow
std::string warnings(const WarningInputs& in);

// The fit may be trusted to disagree: it stands outside the bracket, widened
// on either side by its standard errors and its model error. An open side
// allows anything.
bool disagrees(float fit_angle, float fit_error, const Bracket& bracket);

}  // namespace anglerot::trust
