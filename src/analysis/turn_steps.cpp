/*
 * Gives a pixel's distance and polar angle about a centre, and fills the cells still holding the
 * hole marker from their eight neighbours. Sums run in long double and are cut to single or
 * integer at fixed points, so moving such a cut can change the result.
 */
#include "analysis/turn_steps.hpp"

#include <cmath>

#include "analysis/arithmetic.hpp"

namespace anglerot::analysis {

using namespace arithmetic;

// dy enters only squared, so theta lies in 0..pi and is equal for mirrored rows: one right and one
// up gives pi/4, as does one right and one down.
Polar polar(std::int32_t i, std::int32_t j, float centre_x, float centre_y) {
    const long double dx = static_cast<long double>(i) - centre_x;
    const long double dy = static_cast<long double>(centre_y) - j;
    const float s = store_single(dx * dx + dy * dy);
    // The power function, not the square root: they can differ in the last bit.
    const float r = powf(s, 0.5f);
    const float c = store_single(dx / r);
    return {r, static_cast<float>(std::acos(static_cast<double>(c)))};
}

// The running sum is truncated after every neighbour, the weight total stored
// as single after every neighbour.
void fill_holes(image::Raster& destination, std::int32_t width, std::int32_t height) {
    // Border cells stay unfilled, which keeps each neighbour inside the region. Filling is in
    // place, so earlier fills feed later ones and an unfilled neighbour counts as -1.
    for (std::int32_t i = 2; i < width; ++i) {
        for (std::int32_t j = 2; j < height; ++j) {
            std::int32_t& cell = destination.at(i, j);
            if (cell != hole) continue;
            cell = 0;
            float w = 0.0f;
            for (std::int32_t k = i - 1; k <= i + 1; ++k) {
                for (std::int32_t l = j - 1; l <= j + 1; ++l) {
                    const long double dk = k - i;
                    const long double dl = l - j;
                    const float d = store_single(std::sqrt(dk * dk + dl * dl));
                    if (d == 0.0f) continue;
                    const long double dd = static_cast<long double>(d) * d;
                    cell = truncate(static_cast<long double>(destination.at(k, l)) / dd +
                                    static_cast<long double>(cell));
                    w = store_single(1.0L / dd + w);
                }
            }
            cell = truncate(static_cast<long double>(cell) / w);
        }
    }
}

}  // namespace anglerot::analysis
