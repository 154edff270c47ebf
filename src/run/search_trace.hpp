// The search traced turn by turn for a program of its own: the angles the
// program turns through, what each turn measured, and the outcome, with
// nothing printed and no stop.
#pragma once

#include <cstdint>
#include <vector>

#include "image/raster.hpp"
#include "run/search_sequence.hpp"

namespace anglerot::run {

struct TracedTurn {
    float angle;          // radians, as turned
    float degrees;        // as the program's record shows it
    std::int32_t peak;    // the turned strip's brightest column mean
    TurnKind kind;
    std::int32_t trial;   // the trial it belongs to, from 1
};

struct SearchTrace {
    SearchOutcome outcome;
    std::vector<TracedTurn> turns;
};

// Runs the program's search on an image loaded into `source`; `strip` and
// `rotated` are work rasters. Throws std::bad_alloc when storage is refused.
SearchTrace trace_search(const image::Raster& source, std::int32_t width, std::int32_t height, image::Raster& strip,
                         image::Raster& rotated);

}  // namespace anglerot::run
