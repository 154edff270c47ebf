#include "trust/assess.hpp"

#include "trust/unturned_peak.hpp"
#include "trust/warnings.hpp"

namespace anglerot::trust {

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
