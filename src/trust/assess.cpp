#include "trust/assess.hpp"

#include "analysis/cmax.hpp"
#include "trust/warnings.hpp"

namespace anglerot::trust {

namespace {

// The brightest column's mean by the search's own rule, which is the peak
// of the unturned image: that column alone, copied where the rule starts
// (column 10) of a narrow raster, costs a column instead of the image.
std::int32_t unturned_peak(const image::Raster& source, std::int32_t width, std::int32_t height,
                           std::int32_t column) {
    constexpr std::int32_t rule_start = 10;
    std::int32_t peak = 0;
    std::int32_t unused_column = 0;
    image::Raster alone(image::Raster::Layout::strip);
    if (!alone.reserved()) {
        analysis::cmax(source, width, height, peak, unused_column);
        return peak;
    }
    for (std::int32_t y = 1; y <= height; ++y) alone.at(rule_start, y) = source.at(column, y);
    analysis::cmax(alone, rule_start, height, peak, unused_column);
    return peak;
}

}  // namespace

Assessment assess(const image::Raster& source, std::int32_t width, std::int32_t height,
                  const run::SearchTrace& trace) {
    Assessment a;
    a.bracket = bracket(trace);
    std::int32_t peak = 0;
    // Without a bright column there is nothing to fit beside, nor a peak.
    if (trace.outcome.end != run::SearchEnd::no_bright_column) {
        a.fit = second_opinion(source, width, height, trace.outcome.peak_column);
        // What the search compares its first trial with.
        peak = unturned_peak(source, width, height, trace.outcome.peak_column);
    }
    a.warnings = warnings({trace, a.bracket, a.fit, width, peak});
    return a;
}

}  // namespace anglerot::trust
