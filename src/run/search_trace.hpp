// The search traced turn by turn: the angles the program turns through, what
// each turn measured, and the outcome; printed and stopped as the program
// does, or for a program of its own with nothing printed and no stop.
#pragma once

#include <cstddef>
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

// Each trial turns once, and twice more when it probes.
inline constexpr std::size_t max_turns = 3 * static_cast<std::size_t>(trial_capacity);

// Whether a search that ends with an angle writes it to rota.in, as the
// program does, or leaves it in the outcome alone: a batch's worker hands it
// to the batch, and a file in its scratch folder could only fail the frame
// for the batch's own want of room.
enum class ResultFile { write, keep };

// The program's search itself, records, rota.in and stops included, with
// every turn kept: for a worker that measures as the program does and then
// says more about the result.
SearchTrace search_and_trace(const image::Raster& source, std::int32_t width, std::int32_t height,
                             image::Raster& strip, image::Raster& rotated, ResultFile result = ResultFile::write);

// Runs the program's search on an image loaded into `source`; `strip` and
// `rotated` are work rasters. Throws std::bad_alloc when storage is refused.
SearchTrace trace_search(const image::Raster& source, std::int32_t width, std::int32_t height, image::Raster& strip,
                         image::Raster& rotated);

}  // namespace anglerot::run
