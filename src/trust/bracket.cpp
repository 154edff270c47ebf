/*
 * Finds the angles between which the search's result is held by its own measurements. It looks up
 * the chosen trial, widens its angle to the run of turns that measured at least as much, then
 * takes the nearest turn outside on each side.
 */
#include "trust/bracket.hpp"

#include <algorithm>

namespace anglerot::trust {

Bracket bracket(const run::SearchTrace& trace) {
    Bracket b;
    if (trace.outcome.end != run::SearchEnd::result || trace.outcome.chosen == 0) return b;
    const auto chosen = std::find_if(trace.turns.begin(), trace.turns.end(), [&](const run::TracedTurn& t) {
        return t.kind == run::TurnKind::trial && t.trial == trace.outcome.chosen;
    });
    if (chosen == trace.turns.end()) return b;

    // Radians order the turns: two turns can share a record's degrees.
    float run_low = chosen->angle;
    float run_high = chosen->angle;
    // Turns of every kind count here, and a weaker turn between two strong ones falls inside the
    // run. Angles 0.1, 0.2, 0.3, 0.4 with peaks 5, 9, 9, 6 and 0.2 chosen give the run 0.2 to 0.3,
    // bracketed by the turns at 0.1 and 0.4.
    for (const run::TracedTurn& t : trace.turns) {
        if (t.peak < chosen->peak) continue;
        run_low = std::min(run_low, t.angle);
        run_high = std::max(run_high, t.angle);
    }
    const run::TracedTurn* below = nullptr;
    const run::TracedTurn* above = nullptr;
    for (const run::TracedTurn& t : trace.turns) {
        if (t.angle < run_low && (below == nullptr || t.angle > below->angle)) below = &t;
        if (t.angle > run_high && (above == nullptr || t.angle < above->angle)) above = &t;
    }
    if (below != nullptr) b.low = below->degrees;
    if (above != nullptr) b.high = above->degrees;
    return b;
}

}  // namespace anglerot::trust
