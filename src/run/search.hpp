// The angle search: turns the strip beside the brightest column trial by
// trial and writes the best angle, in degrees, to "rota.in".
#pragma once

#include <cstdint>
#include <span>

#include "image/raster.hpp"

namespace anglerot::run {

inline constexpr int trial_capacity = 555;
inline constexpr int strip_width = 15;

// The centre of the whole image, about which every trial turns the strip:
// width and height halved toward zero.
struct Centre {
    float x;
    float y;
};
Centre turning_centre(std::int32_t width, std::int32_t height);

// The strip's first column: 15 columns before the brightest one, or the
// image's first when there are fewer.
std::int32_t strip_start(std::int32_t peak_column);

// An angle in degrees, as the records and rota.in show it.
float degrees(float radians);

// The search runs while the step's magnitude is above 1 / height, as a single.
float tolerance_for(std::int32_t height);

// The single nearest 0.03, the first step.
float first_step();

// The trial whose angle is the result: the first whose peak is strictly
// greater than every earlier one and than 0. Trials count from 1; 0 means none.
std::int32_t chosen_trial(std::span<const std::int32_t> peaks);

// The step after a trial's probes: reversed and halved only when the probe
// behind saw more than the probe ahead.
float step_after_probes(float step, std::int32_t peak_ahead, std::int32_t peak_behind);

// Copies the 15 columns from `strip_start` of rows 1..height into the strip.
void copy_strip(const image::Raster& source, std::int32_t strip_start, std::int32_t height, image::Raster& strip);

// The program's search: its records, then "rota.in", or a stop when the image
// cannot be measured or an operation fails.
void search(const image::Raster& source, std::int32_t width, std::int32_t height, image::Raster& strip,
            image::Raster& rotated);

}  // namespace anglerot::run
