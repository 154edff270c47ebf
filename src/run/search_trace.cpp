/*
 * Runs the search with a step receiver that keeps each measured turn in memory, then returns those
 * turns with the outcome.
 */
#include "run/search_trace.hpp"

#include <new>

#include "run/search.hpp"

namespace anglerot::run {

namespace {

struct TraceSteps {
    // Counts up from 0, so turns measured after the first call carry 1.
    void trial_begins(std::int32_t) { ++trial; }
    void turning(float) {}
    void measured(float angle, std::int32_t peak, TurnKind kind) {
        turns.push_back({angle, degrees(angle), peak, kind, trial});
    }
    void counted(std::int32_t) {}
    [[noreturn]] void out_of_memory() { throw std::bad_alloc(); }

    std::int32_t trial = 0;
    std::vector<TracedTurn> turns;
};

}  // namespace

SearchTrace trace_search(const image::Raster& source, std::int32_t width, std::int32_t height, image::Raster& strip,
                         image::Raster& rotated) {
    TraceSteps steps;
    const SearchOutcome outcome = search_sequence(source, width, height, strip, rotated, steps);
    // steps ends here, so its vector's storage is handed over rather than copied.
    return {outcome, std::move(steps.turns)};
}

}  // namespace anglerot::run
