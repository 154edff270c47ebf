// The bracket that the measured peaks allow around the search's result.
#pragma once

#include <optional>

#include "run/search_trace.hpp"

namespace anglerot::trust {

// In degrees, as the program's records show the two turns; an empty side is
// open: no turn on that side measured less than the chosen trial.
struct Bracket {
    std::optional<float> low;
    std::optional<float> high;
};

// The turns whose peak is at least the chosen trial's span a run of angles;
// the bracket reaches from the nearest turn below that run to the nearest
// above it (every such turn measured less, or it would belong to the run).
// No bracket at all, both sides empty, when the search chose no trial.
Bracket bracket(const run::SearchTrace& trace);

}  // namespace anglerot::trust
