/*
 * Gives the shared search sequence its meaning as a program run: steps print records, optionally
 * keep each turn, and end the run on failure. Both entry points go through search_and_end, which
 * stops on an image without a result before it can write the result file. The small numeric
 * functions are called by the sequence itself, and their rounding to single decides which angles
 * are tried.
 */
#include "run/search.hpp"

#include <bit>
#include <new>
#include <vector>
#include <string_view>

#include "analysis/arithmetic.hpp"
#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "run/search_sequence.hpp"
#include "run/search_trace.hpp"
#include "run/turn_record.hpp"
#include "text/record.hpp"
#include "text/records.hpp"
#include "text/result_file.hpp"

namespace anglerot::run {

namespace {

using analysis::arithmetic::store_single;

// The program's meaning of each step: its records and its stops; and, when
// asked, every turn kept as it goes.
struct RunSteps {
    void trial_begins(std::int32_t peak_column) {
        // Counted before the trial's first turn, so that the turn and the two probes that may
        // follow it are kept under the same number, from 1.
        ++trial;
        frame::Operation op(frame::statement::write_peak_column);
        text::write_record(frame::standard_output(), {text::records::peak_column, peak_column});
    }
    void turning(float angle) { announce_turn(angle); }
    void measured(float angle, std::int32_t peak, TurnKind kind) {
        // Without a vector to fill, as in a plain search, the measurement is simply dropped here.
        if (turns != nullptr) turns->push_back({angle, degrees(angle), peak, kind, trial});
    }
    void counted(std::int32_t trials) {
        frame::Operation op(frame::statement::write_trial_count);
        text::write_record(frame::standard_output(), {text::records::trial_count, trials});
    }
    [[noreturn]] void out_of_memory() { frame::memory_failure(); }

    std::vector<TracedTurn>* turns = nullptr;  // reserved for every turn the search can make
    std::int32_t trial = 0;
};

}  // namespace

void copy_strip(const image::Raster& source, std::int32_t strip_start, std::int32_t height, image::Raster& strip) {
    for (std::int32_t j = 1; j <= height; ++j) {
        // Columns count from 1 but the span from 0, so strip column 1 is read at offset 0.
        const auto from = source.row(j).subspan(static_cast<std::size_t>(strip_start - 1), strip_width);
        auto to = strip.row(j);
        for (int k = 0; k < strip_width; ++k) to[static_cast<std::size_t>(k)] = from[static_cast<std::size_t>(k)];
    }
}

std::int32_t strip_start(std::int32_t peak_column) {
    // The strip ends just before the brightest column when there is room: column 40 gives 25,
    // covering 25 to 39. Columns up to 16 give 1, and up to 15 the strip then contains the
    // brightest column itself.
    return peak_column - strip_width <= 0 ? 1 : peak_column - strip_width;
}

float degrees(float radians) {
    using analysis::arithmetic::pi;
    // Worked out in long double and rounded to single once, at the end.
    return store_single(static_cast<long double>(radians) * 180.0L / static_cast<long double>(pi));
}

Centre turning_centre(std::int32_t width, std::int32_t height) {
    // The division is done on integers, before the conversion: a width of 101 gives 50, not 50.5.
    return {static_cast<float>(width / 2), static_cast<float>(height / 2)};
}

// A height of 33 gives about 0.0303, already above the first step of 0.03, so no trial runs and
// the search ends without a positive peak.
float tolerance_for(std::int32_t height) { return store_single(1.0L / static_cast<long double>(height)); }

float first_step() { return std::bit_cast<float>(0x3cf5c28fu); }

std::int32_t chosen_trial(std::span<const std::int32_t> peaks) {
    std::int32_t best_value = 0;
    std::int32_t chosen = 0;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        // Strictly greater, so ties keep the earliest trial: peaks 0, 7, 9, 9 choose trial 3, and
        // peaks that are all 0 choose none.
        if (peaks[i] > best_value) {
            best_value = peaks[i];
            chosen = static_cast<std::int32_t>(i + 1);
        }
    }
    return chosen;
}

float step_after_probes(float step, std::int32_t peak_ahead, std::int32_t peak_behind) {
    // A step of 0.03 with peaks 5 ahead and 8 behind becomes -0.015; equal peaks leave it alone.
    // The search shrinks its step nowhere else, so without this it could end only at the trial
    // limit.
    return peak_behind > peak_ahead ? store_single(-(static_cast<long double>(step) / 2)) : step;
}

namespace {

// The search with the program's records, then its result file or its stop.
SearchOutcome search_and_end(const image::Raster& source, std::int32_t width, std::int32_t height,
                             image::Raster& strip, image::Raster& rotated, RunSteps& steps,
                             ResultFile result = ResultFile::write) {
    const SearchOutcome outcome = search_sequence(source, width, height, strip, rotated, steps);
    // Must come before the write: outcome.degrees holds an angle only when the end is result.
    if (outcome.end != SearchEnd::result) frame::unmeasurable_input(end_text(outcome.end));
    if (result == ResultFile::write) text::write_result_file(outcome.degrees);
    return outcome;
}

}  // namespace

void search(const image::Raster& source, std::int32_t width, std::int32_t height, image::Raster& strip,
            image::Raster& rotated) {
    RunSteps steps;
    search_and_end(source, width, height, strip, rotated, steps);
}

SearchTrace search_and_trace(const image::Raster& source, std::int32_t width, std::int32_t height,
                             image::Raster& strip, image::Raster& rotated, ResultFile result) {
    SearchTrace trace;
    // Taken before the first record, so that no push inside the search can be refused.
    try {
        // The room must cover a trial turn and both probes for every trial, since push_back during
        // the search has no handler for a refused allocation.
        trace.turns.reserve(max_turns);
    } catch (const std::bad_alloc&) {
        frame::memory_failure();
    }
    RunSteps steps;
    // Points into the local trace, which outlives every use of steps.
    steps.turns = &trace.turns;
    trace.outcome = search_and_end(source, width, height, strip, rotated, steps, result);
    return trace;
}

}  // namespace anglerot::run
