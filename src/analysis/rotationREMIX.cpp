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
    asm("" : "+x"(value));
#elif defined(__GNUC__)
    asm("" : "+g"(value));
#endif
    return value;
}

}  // namespace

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


void rotation(const image::Raster& source, std::int32_t width, std::int32_t height, float centre_x,
              float centre_y, float angle, image::Raster& destination) {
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
                theta = store_single(static_cast<long double>(angle) + theta0);
            }
            const float p = store_single(static_cast<long double>(cosf(theta)) * r);
            const std::int32_t xn = nearest(p);
            const float q = store_single(static_cast<long double>(sinf(unmerged(theta))) * r);
            const std::int32_t yn = nearest(q);
            const std::int32_t ix = wrapping_add(wrapping_add(centre_column, xn), 1);
            const std::int32_t iy = wrapping_add(wrapping_sub(centre_row, yn), 1);
            if (1 <= ix && ix <= width && 1 <= iy && iy <= height) destination.at(ix, iy) = source.at(i, j);
        }
    }

    fill_holes(destination, width, height);
}

}  // namespace anglerot::analysis
