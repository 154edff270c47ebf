#include "trust/assess.hpp"

#include "analysis/cmax.hpp"
#include "trust/warnings.hpp"

namespace anglerot::trust {

Assessment assess(const image::Raster& source, std::int32_t width, std::int32_t height,
                  const run::SearchTrace& trace) {
    Assessment a;
    a.bracket = bracket(trace);
    std::int32_t unturned_peak = 0;
    // Without a bright column there is nothing to fit beside, nor a peak.
    if (trace.outcome.end != run::SearchEnd::no_bright_column) {
        a.fit = second_opinion(source, width, height, trace.outcome.peak_column);
        // What the search compares its first trial with: the unturned image's peak.
        std::int32_t unused_column = 0;
        analysis::cmax(source, width, height, unturned_peak, unused_column);
    }
    a.warnings = warnings({trace, a.bracket, a.fit, width, unturned_peak});
    return a;
}

}  // namespace anglerot::trust
