// The steps of the literal turn that the prepared turn shares with it.
#pragma once

#include <cstdint>

#include "image/raster.hpp"

namespace anglerot::analysis {

// Written into every destination cell before the mapping; what still holds it
// afterwards is a hole.
inline constexpr std::int32_t hole = -1;

// Distance and polar angle of pixel (i, j) about the centre: the part of the
// mapping that does not depend on the angle.
struct Polar {
    float radius;
    float theta;
};
Polar polar(std::int32_t i, std::int32_t j, float centre_x, float centre_y);

// The literal hole filling of the width x height region of `destination`.
void fill_holes(image::Raster& destination, std::int32_t width, std::int32_t height);

}  // namespace anglerot::analysis
