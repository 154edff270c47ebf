/*
 * Maps source pixels forward: each goes to polar form about the centre, gets the angle added, and
 * is written to the nearest destination cell. Several pixels may land on one cell and others get
 * none, so the gaps are filled in a last pass.
 */
#include "analysis/rotationREMIX.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/arithmetic.hpp"
#include "analysis/turn_steps.hpp"

namespace anglerot::analysis {

using namespace arithmetic;

namespace {

// Left alone, the compiler merges a cosf and a sinf of the same argument into
// one sincosf call; passing the argument through here keeps both calls.
inline float unmerged(float value) {
#if defined(__GNUC__) && defined(__x86_64__)
    // The empty asm claims to modify the value, so the compiler cannot assume both calls share an
    // argument.
    asm("" : "+x"(value));
#elif defined(__GNUC__)
    asm("" : "+g"(value));
#endif
    return value;
}

}  // namespace

void rotation(const image::Raster& source, std::int32_t width, std::int32_t height, float centre_x,
              float centre_y, float angle, image::Raster& destination) {
    // This wipes the destination before the source is read, so they must be different rasters.
    for (std::int32_t j = 1; j <= height; ++j) std::fill_n(destination.row(j).begin(), width, hole);

    const std::int32_t centre_column = nearest(centre_x);
    const std::int32_t centre_row = nearest(centre_y);
    for (std::int32_t i = 1; i <= width; ++i) {
        for (std::int32_t j = 1; j <= height; ++j) {
            const auto [r, theta0] = polar(i, j, centre_x, centre_y);
            float theta;
            if (centre_row < j) {
                theta = store_single((two_pi - theta0) + angle);
            } else {
                // The sum stays in long double and rounds to single once, at the store.
                theta = store_single(static_cast<long double>(angle) + theta0);
            }
            const float p = store_single(static_cast<long double>(cosf(theta)) * r);
            const std::int32_t xn = nearest(p);
            const float q = store_single(static_cast<long double>(sinf(unmerged(theta))) * r);
            const std::int32_t yn = nearest(q);
            const std::int32_t ix = wrapping_add(wrapping_add(centre_column, xn), 1);
            const std::int32_t iy = wrapping_add(wrapping_sub(centre_row, yn), 1);
            // With centre_column 50 and width 100, xn = 49 gives column 100 and is kept; xn = 50
            // is dropped. On a shared cell the later pixel wins, so loop order affects the result.
            if (1 <= ix && ix <= width && 1 <= iy && iy <= height) destination.at(ix, iy) = source.at(i, j);
        }
    }

    fill_holes(destination, width, height);
}

}  // namespace anglerot::analysis
