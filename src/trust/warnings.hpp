// What a reader should know before using a measured angle, as words.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

enum class Warning { column_at_edge, flat, open_range, wide_range, no_line, disagrees };

struct WarningWord {
    Warning warning;
    std::string_view word;
    std::string_view meaning;
};

// Every warning, in the order a row lists them; the docs and --help are
// checked against this table.
inline constexpr std::array<WarningWord, 6> warning_words{{
    {Warning::column_at_edge, "column-at-edge", "the strip or the feature at the brightest column is cut by the image's edge"},
    {Warning::flat, "flat", "no turn measured more than the unturned image"},
    {Warning::open_range, "open-range", "a side of the bracket is empty"},
    {Warning::wide_range, "wide-range", "the bracket is wider than 0.5 degrees"},
    {Warning::no_line, "no-line", "no line-like feature to fit"},
    {Warning::disagrees, "disagrees",
     "the fit lies outside the bracket by more than 3 of its standard errors plus 0.05 degrees"},
}};
static_assert(wide_range_degrees == 0.5f && fit_error_multiple == 3.0f && fit_model_degrees == 0.05f,
              "the meanings name the limits");

// The words that apply, in the table's order, joined by ';'; empty when there
// is nothing to say.
std::string warnings(const WarningInputs& in);

// The fit may be trusted to disagree: it stands outside the bracket, widened
// on either side by its standard errors and its model error. An open side
// allows anything.
bool disagrees(float fit_angle, float fit_error, const Bracket& bracket);

}  // namespace anglerot::trust
