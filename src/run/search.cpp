#include "run/search.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <string_view>

#include "analysis/arithmetic.hpp"
#include "analysis/cmax.hpp"
#include "analysis/strip_turn.hpp"
#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "run/turn_record.hpp"
#include "text/record.hpp"
#include "text/result_file.hpp"

namespace anglerot::run {

namespace {

using analysis::cmax;
using analysis::arithmetic::pi;
using analysis::arithmetic::store_single;

void copy_strip(const image::Raster& source, std::int32_t strip_start, std::int32_t height, image::Raster& strip) {
    for (std::int32_t j = 1; j <= height; ++j) {
        const auto from = source.row(j).subspan(static_cast<std::size_t>(strip_start - 1), strip_width);
        auto to = strip.row(j);
        for (int k = 0; k < strip_width; ++k) to[static_cast<std::size_t>(k)] = from[static_cast<std::size_t>(k)];
    }
}

// One turn of the strip, announced, and its measurement: the peak value.
std::int32_t measure(analysis::StripTurn& turn, const image::Raster& strip, std::int32_t height, float angle,
                     image::Raster& rotated) {
    announce_turn(angle);
    turn.turn(strip, angle, rotated);
    std::int32_t peak = 0;
    std::int32_t unused_column = 0;
    cmax(rotated, strip_width, height, peak, unused_column);
    return peak;
}

}  // namespace

Centre turning_centre(std::int32_t width, std::int32_t height) {
    return {static_cast<float>(width / 2), static_cast<float>(height / 2)};
}

float tolerance_for(std::int32_t height) { return store_single(1.0L / static_cast<long double>(height)); }

float first_step() { return std::bit_cast<float>(0x3cf5c28fu); }

std::int32_t chosen_trial(std::span<const std::int32_t> peaks) {
    std::int32_t best_value = 0;
    std::int32_t chosen = 0;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        if (peaks[i] > best_value) {
            best_value = peaks[i];
            chosen = static_cast<std::int32_t>(i + 1);
        }
    }
    return chosen;
}

float step_after_probes(float step, std::int32_t peak_ahead, std::int32_t peak_behind) {
    return peak_behind > peak_ahead ? store_single(-(static_cast<long double>(step) / 2)) : step;
}

void search(const image::Raster& source, std::int32_t width, std::int32_t height, image::Raster& strip,
            image::Raster& rotated) {
    // Set-up.
    const Centre centre = turning_centre(width, height);
    std::int32_t best_peak = 0;
    std::int32_t peak_column = 0;
    cmax(source, width, height, best_peak, peak_column);
    if (best_peak <= 0) frame::unmeasurable_input("No image column from column 10 on has a positive mean brightness");

    float angle = 0.0f;
    std::int32_t trials = 0;
    const float tolerance = tolerance_for(height);
    float step = first_step();
    // Entry i - 1 belongs to trial i.
    std::array<float, trial_capacity> angle_history{};
    std::array<std::int32_t, trial_capacity> peak_history{};

    const std::int32_t strip_start = peak_column - strip_width <= 0 ? 1 : peak_column - strip_width;
    // Every trial turns the same strip about the same centre: what does not
    // depend on the angle is worked out once.
    analysis::StripTurn turn;
    try {
        turn.prepare(strip_width, height, centre.x, centre.y);
    } catch (const std::bad_alloc&) {
        frame::system_failure("Memory allocation failed");
    }
    // Every trial touches 15 cells of each row of these two: taking their
    // rows in large pages at once is far cheaper than one fault per row.
    strip.prefault_rows(height);
    rotated.prefault_rows(height);
    // The strip start never changes, so neither does the strip: one copy
    // serves every trial.
    copy_strip(source, strip_start, height, strip);
    bool converged = true;

    while (std::fabs(step) > tolerance) {
        if (trials == trial_capacity) {
            converged = false;
            break;
        }
        angle = store_single(static_cast<long double>(angle) + step);
        {
            frame::Operation op(frame::main_source, 68);
            text::write_record(frame::standard_output(),
                               {std::string_view("Colonne maximale="), peak_column});
        }
        const std::int32_t trial_peak = measure(turn, strip, height, angle, rotated);
        ++trials;
        if (trial_peak > best_peak) best_peak = trial_peak;
        if (trial_peak < best_peak) {
            // Half the step is exact; each of the three moves is rounded on its own.
            const long double half = static_cast<long double>(step) / 2;
            angle = store_single(angle + half);
            const std::int32_t peak_ahead = measure(turn, strip, height, angle, rotated);
            angle = store_single(static_cast<long double>(angle) - step);
            const std::int32_t peak_behind = measure(turn, strip, height, angle, rotated);
            angle = store_single(angle + half);
            step = step_after_probes(step, peak_ahead, peak_behind);
        }
        peak_history[static_cast<std::size_t>(trials - 1)] = trial_peak;
        angle_history[static_cast<std::size_t>(trials - 1)] = angle;
    }

    const std::int32_t chosen = chosen_trial(std::span(peak_history.data(), static_cast<std::size_t>(trials)));

    {
        frame::Operation op(frame::main_source, 122);
        text::write_record(frame::standard_output(),
                           {std::string_view("Le nombre d'iterations pour converger="), trials});
    }
    if (!converged) frame::unmeasurable_input("The angle search did not converge within 555 trials");
    if (chosen == 0) frame::unmeasurable_input("No trial gave a positive peak: no angle to write to rota.in");

    const long double chosen_angle = angle_history[static_cast<std::size_t>(chosen - 1)];
    const float degrees = store_single(chosen_angle * 180 / pi);
    text::write_result_file(degrees);
}

}  // namespace anglerot::run
