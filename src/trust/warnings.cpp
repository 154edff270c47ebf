/*
 * Decides which warnings go with a measured angle. The table of words is walked once, and for each
 * word a switch weighs how the search ended, then the trace, the bracket or the straight-line fit.
 * Nothing is kept between calls.
 */
#include "trust/warnings.hpp"

#include <algorithm>
#include <cmath>

#include "run/search.hpp"

namespace anglerot::trust {

namespace {

// The feature needs this many columns beside its brightest one to be seen whole.
constexpr std::int32_t least_feature_margin = 2;

bool at_edge(const WarningInputs& in) {
    const std::int32_t column = in.trace.outcome.peak_column;
    // The strip lies left of the brightest column; this close to the first
    // column it starts at column 1 instead, no longer beside it.
    if (column <= run::strip_width) return true;
    // The width is rounded up to whole columns: at fwhm 3.2 the margin is 4, so in an image 100
    // wide column 96 passes and 97 is at the edge.
    const auto margin = std::max(least_feature_margin, static_cast<std::int32_t>(std::ceil(in.fit.fwhm)));
    return column + margin > in.width;
}

// A turn that only equals the unturned peak is no gain; a trace without turns counts as flat too.
bool flat(const WarningInputs& in) {
    return std::none_of(in.trace.turns.begin(), in.trace.turns.end(),
                        [&](const run::TracedTurn& t) { return t.peak > in.unturned_peak; });
}

}  // namespace

bool disagrees(float angle, float fit_angle, float fit_error, const Bracket& bracket) {
    // With fit_error 0.01 the bracket is widened by 0.03 + 0.05 = 0.08 on either side, while the
    // two angles may differ by 0.03 + 0.2 = 0.23.
    const long double errors = static_cast<long double>(fit_error_multiple) * fit_error;
    const long double allowed = errors + fit_model_degrees;
    if (bracket.low && fit_angle < *bracket.low - allowed) return true;
    if (bracket.high && fit_angle > *bracket.high + allowed) return true;
    return std::fabs(static_cast<long double>(angle) - fit_angle) > errors + angle_off_degrees;
}

// The line may lean either way, so its end columns are ordered first. Ends at 20 and 30 with fwhm
// 4 allow 7 columns more: 37 passes, 38 does not.
bool passes_column(const SecondOpinion& fit, std::int32_t column) {
    const float low = std::min(fit.first_column, fit.last_column);
    const float high = std::max(fit.first_column, fit.last_column);
    const float away = column < low ? low - column : column > high ? column - high : 0.0f;
    return away <= elsewhere_columns + fit.fwhm;
}

namespace {

bool applies(Warning w, const WarningInputs& in) {
    const bool measured = in.trace.outcome.end != run::SearchEnd::no_bright_column;
    const bool result = in.trace.outcome.end == run::SearchEnd::result;
    switch (w) {
        case Warning::column_at_edge: return measured && at_edge(in);
        case Warning::hot_column: return measured && in.fit.peak_column_hot;
        case Warning::flat: return measured && flat(in);
        case Warning::open_range: return result && (!in.bracket.low || !in.bracket.high);
        case Warning::wide_range:
            // Both sides must be set before they are read; a missing one is open_range's case.
            return result && in.bracket.low && in.bracket.high &&
                   static_cast<long double>(*in.bracket.high) - *in.bracket.low > wide_range_degrees;
        case Warning::no_line: return !in.fit.angle;
        case Warning::disagrees:
            // second_opinion sets angle and error together, so testing the angle covers both
            // reads.
            return result && in.fit.angle &&
                   disagrees(in.trace.outcome.degrees, *in.fit.angle, *in.fit.error, in.bracket);
        case Warning::elsewhere:
            return measured && in.fit.angle && !passes_column(in.fit, in.trace.outcome.peak_column);
        case Warning::several_lines: return in.fit.several_lines;
    }
    return false;
}

}  // namespace

result::WarningSet warnings(const WarningInputs& in) {
    result::WarningSet set;
    for (const WarningWord& w : warning_words)
        if (applies(w.warning, in)) set.add(w.warning);
    return set;
}

}  // namespace anglerot::trust
