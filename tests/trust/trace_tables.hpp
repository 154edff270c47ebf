// Hand-made search traces for the trust tests: the turns as degrees and peaks.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

#include "run/search_trace.hpp"

namespace anglerot::trust::testing {

struct Turn {
    float degrees;
    std::int32_t peak;
    std::int32_t trial;
    run::TurnKind kind = run::TurnKind::trial;
};

// A search that ended with trial `chosen` (0: none) at `peak_column`.
inline run::SearchTrace make_trace(std::int32_t chosen, std::initializer_list<Turn> turns,
                                   std::int32_t peak_column = 30,
                                   run::SearchEnd end = run::SearchEnd::result) {
    run::SearchTrace trace;
    trace.outcome.end = end;
    trace.outcome.peak_column = peak_column;
    trace.outcome.chosen = chosen;
    for (const Turn& t : turns) {
        const auto radians = static_cast<float>(t.degrees * std::numbers::pi / 180.0);
        trace.turns.push_back({radians, t.degrees, t.peak, t.kind, t.trial});
        if (t.trial == chosen && t.kind == run::TurnKind::trial) trace.outcome.degrees = t.degrees;
        if (t.trial > trace.outcome.trials) trace.outcome.trials = t.trial;
    }
    return trace;
}

}  // namespace anglerot::trust::testing
