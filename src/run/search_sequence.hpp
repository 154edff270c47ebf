// The angle search written once, for the program and for callers that trace
// a search without printing.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <new>
#include <span>

#include "analysis/arithmetic.hpp"
#include "analysis/cmax.hpp"
#include "analysis/strip_turn.hpp"
#include "image/raster.hpp"
#include "run/search.hpp"

namespace anglerot::run {

enum class TurnKind { trial, probe_ahead, probe_behind };

enum class SearchEnd { result, no_bright_column, no_convergence, no_positive_peak };

// Why an image could not be measured, as the program's error line says it;
// empty for a result.
constexpr std::string_view end_text(SearchEnd end) {
    switch (end) {
        case SearchEnd::no_bright_column:
            return "No image column from column 10 on has a positive mean brightness";
        case SearchEnd::no_convergence:
            return "The angle search did not converge within 555 trials";
        case SearchEnd::no_positive_peak:
            return "No trial gave a positive peak: no angle to write to rota.in";
        case SearchEnd::result:
            break;
    }
    return {};
}

struct SearchOutcome {
    SearchEnd end = SearchEnd::result;
    std::int32_t peak_column = 0;
    std::int32_t trials = 0;
    std::int32_t chosen = 0;  // the trial whose angle is the result, from 1; 0: none
    float degrees = 0.0f;     // that angle in degrees, when end is result
};

// What each step means to the caller. `Steps` provides:
//   trial_begins(peak_column)         statement 68, once per trial
//   turning(angle)                    right before each turn (statement 31)
//   measured(angle, peak, kind)       after each turn's measurement
//   counted(trials)                   statement 122, once the search has ended
//   out_of_memory()                   the turn's storage was refused; does not return
template <typename Steps>
SearchOutcome search_sequence(const image::Raster& source, std::int32_t width, std::int32_t height,
                              image::Raster& strip, image::Raster& rotated, Steps& steps) {
    using analysis::arithmetic::store_single;
    SearchOutcome outcome;

    // Set-up.
    const Centre centre = turning_centre(width, height);
    std::int32_t best_peak = 0;
    analysis::cmax(source, width, height, best_peak, outcome.peak_column);
    if (best_peak <= 0) {
        outcome.end = SearchEnd::no_bright_column;
        return outcome;
    }

    float angle = 0.0f;
    std::int32_t trials = 0;
    const float tolerance = tolerance_for(height);
    float step = first_step();
    // Entry i - 1 belongs to trial i.
    std::array<float, trial_capacity> angle_history{};
    std::array<std::int32_t, trial_capacity> peak_history{};

    const std::int32_t first_column = strip_start(outcome.peak_column);
    // Every trial turns the same strip about the same centre: what does not
    // depend on the angle is worked out once.
    analysis::StripTurn turn;
    try {
        turn.prepare(strip_width, height, centre.x, centre.y);
    } catch (const std::bad_alloc&) {
        steps.out_of_memory();
    }
    // Every trial touches 15 cells of each row of these two: taking their
    // pages at once is cheaper than one fault at a time.
    strip.prefault_rows(height);
    rotated.prefault_rows(height);
    // The strip start never changes, so neither does the strip: one copy
    // serves every trial.
    copy_strip(source, first_column, height, strip);

    const auto measure = [&](float at, TurnKind kind) {
        steps.turning(at);
        turn.turn(strip, at, rotated);
        std::int32_t peak = 0;
        std::int32_t unused_column = 0;
        analysis::cmax(rotated, strip_width, height, peak, unused_column);
        steps.measured(at, peak, kind);
        return peak;
    };

    bool converged = true;
    while (std::fabs(step) > tolerance) {
        if (trials == trial_capacity) {
            converged = false;
            break;
        }
        angle = store_single(static_cast<long double>(angle) + step);
        steps.trial_begins(outcome.peak_column);
        const std::int32_t trial_peak = measure(angle, TurnKind::trial);
        ++trials;
        if (trial_peak > best_peak) best_peak = trial_peak;
        if (trial_peak < best_peak) {
            // Half the step is exact; each of the three moves is rounded on its own.
            const long double half = static_cast<long double>(step) / 2;
            angle = store_single(angle + half);
            const std::int32_t peak_ahead = measure(angle, TurnKind::probe_ahead);
            angle = store_single(static_cast<long double>(angle) - step);
            const std::int32_t peak_behind = measure(angle, TurnKind::probe_behind);
            angle = store_single(angle + half);
            step = step_after_probes(step, peak_ahead, peak_behind);
        }
        peak_history[static_cast<std::size_t>(trials - 1)] = trial_peak;
        angle_history[static_cast<std::size_t>(trials - 1)] = angle;
    }

    outcome.trials = trials;
    outcome.chosen = chosen_trial(std::span(peak_history.data(), static_cast<std::size_t>(trials)));
    steps.counted(trials);
    if (!converged) {
        outcome.end = SearchEnd::no_convergence;
    } else if (outcome.chosen == 0) {
        outcome.end = SearchEnd::no_positive_peak;
    } else {
        outcome.degrees = degrees(angle_history[static_cast<std::size_t>(outcome.chosen - 1)]);
    }
    return outcome;
}

}  // namespace anglerot::run
