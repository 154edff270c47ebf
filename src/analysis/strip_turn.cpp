// The prepared turn gives the bits of rotation(); the comments say why each
// shortcut does.
#include "analysis/strip_turn.hpp"

#include <bit>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/arithmetic.hpp"
#include "analysis/fill_holes_integer.hpp"
#include "analysis/turn_steps.hpp"
#include "analysis/vector_trig.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace anglerot::analysis {

using namespace arithmetic;

namespace {

// Whether a sum of this value with the others of the double theta path is
// exact: all are multiples of 2^-48 below 8 in magnitude, so every sum of two
// or three of them is below 32 and fits the 53 bits of a double.
bool on_grid(double value) {
    if (!(std::fabs(value) < 8.0)) return false;
    const double scaled = value * 0x1p48;
    return scaled == std::trunc(scaled);
}

// theta := offset + signed theta for rows [begin, end), in double.
void offset_thetas(const float* signed_thetas, std::size_t begin, std::size_t end, double offset, float* thetas) {
    std::size_t j = begin;
#if defined(__SSE2__)
    const __m128d offsets = _mm_set1_pd(offset);
    for (; j + 4 <= end; j += 4) {
        const __m128 in = _mm_loadu_ps(signed_thetas + j);
        const __m128 low = _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(in), offsets));
        const __m128 high = _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(in, in)), offsets));
        _mm_storeu_ps(thetas + j, _mm_movelh_ps(low, high));
    }
#endif
    for (; j < end; ++j) thetas[j] = static_cast<float>(offset + static_cast<double>(signed_thetas[j]));
}

#if defined(__SSE2__)
// arithmetic::nearest of four singles at once, by the same steps.
inline __m128i nearest4(__m128 value) {
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d low = _mm_cvtps_pd(value);
    const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(value, value));
    const __m128d low_shifted = _mm_add_pd(low, _mm_or_pd(_mm_and_pd(low, sign), half));
    const __m128d high_shifted = _mm_add_pd(high, _mm_or_pd(_mm_and_pd(high, sign), half));
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low_shifted), _mm_cvttpd_epi32(high_shifted));
}

// Unsigned a < b in each lane.
inline __m128i below4(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(std::numeric_limits<std::int32_t>::min());
    return _mm_cmplt_epi32(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
}
#endif

// Writes the region into columns 1..width, rows 1..height of `destination`.
void copy_out(Columns region, std::int32_t width, image::Raster& destination) {
    const std::ptrdiff_t height = region.height;
    std::int32_t* const out = destination.data();
    const auto stride = static_cast<std::ptrdiff_t>(destination.stride());
    const auto to = [out, stride](std::ptrdiff_t i, std::ptrdiff_t j) { return out + j * stride + i; };
    const auto from = [&region](std::ptrdiff_t i, std::ptrdiff_t j) { return region.cells + i * region.height + j; };
    std::ptrdiff_t j = 0;
#if defined(__SSE2__)
    // Four rows by four columns at a time, transposed.
    for (; j + 4 <= height; j += 4) {
        std::ptrdiff_t i = 0;
        for (; i + 4 <= width; i += 4) {
            __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(from(i, j)));
            __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(from(i + 1, j)));
            __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(from(i + 2, j)));
            __m128 d = _mm_loadu_ps(reinterpret_cast<const float*>(from(i + 3, j)));
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(reinterpret_cast<float*>(to(i, j)), a);
            _mm_storeu_ps(reinterpret_cast<float*>(to(i, j + 1)), b);
            _mm_storeu_ps(reinterpret_cast<float*>(to(i, j + 2)), c);
            _mm_storeu_ps(reinterpret_cast<float*>(to(i, j + 3)), d);
        }
        for (; i < width; ++i) {
            for (std::ptrdiff_t k = 0; k < 4; ++k) *to(i, j + k) = *from(i, j + k);
        }
    }
#endif
    for (; j < height; ++j) {
        for (std::ptrdiff_t i = 0; i < width; ++i) *to(i, j) = *from(i, j);
    }
}

}  // namespace

bool StripTurn::prepared_for(std::int32_t width, std::int32_t height, float centre_x, float centre_y) const {
    return prepared_ && width == width_ && height == height_ &&
           std::bit_cast<std::uint32_t>(centre_x) == std::bit_cast<std::uint32_t>(centre_x_) &&
           std::bit_cast<std::uint32_t>(centre_y) == std::bit_cast<std::uint32_t>(centre_y_);
}

void StripTurn::prepare(std::int32_t width, std::int32_t height, float centre_x, float centre_y) {
    // Not prepared until the storage has been had: a refusal (bad_alloc)
    // leaves it to be prepared again.
    prepared_ = false;
    centre_x_ = centre_x;
    centre_y_ = centre_y;
    width_ = width;
    height_ = height;
    centre_column_ = nearest(centre_x);
    centre_row_ = nearest(centre_y);
    upper_rows_ = std::clamp(centre_row_, 0, std::max(height, 0));
    thetas_on_grid_ = true;
    vector_trig_ = vector_trig_usable();
    thetas_.clear();
    radii_.clear();
    work_.clear();
    loud_.clear();
    if (width <= 0 || height <= 0) {
        prepared_ = true;
        return;
    }

    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    thetas_.reserve(count);
    radii_.reserve(count);
    for (std::int32_t i = 1; i <= width; ++i) {
        for (std::int32_t j = 1; j <= height; ++j) {
            const auto [r, theta0] = polar(i, j, centre_x, centre_y);
            // A NaN theta stays NaN on either path.
            if (!std::isnan(theta0) && !on_grid(theta0)) thetas_on_grid_ = false;
            thetas_.push_back(j <= upper_rows_ ? theta0 : -theta0);
            radii_.push_back(r);
        }
    }
    work_.resize(count);
    loud_.resize(static_cast<std::size_t>(width));
    prepared_ = true;
}

template <typename Thetas>
std::int64_t StripTurn::map_pixels(const image::Raster& source, Thetas thetas_of) {
    // ix - 1 and iy - 1 in wrapping arithmetic; as unsigned values they are
    // below width and height exactly when the cell is in the region.
    const auto column_base = static_cast<std::uint32_t>(centre_column_);
    const auto row_base = static_cast<std::uint32_t>(centre_row_);
    const auto columns = static_cast<std::uint32_t>(width_);
    const auto rows = static_cast<std::uint32_t>(height_);
    const auto height = static_cast<std::size_t>(height_);
    std::int32_t* const cells = work_.data();
    LoudRows* const loud = loud_.data();
    const std::size_t stride = source.stride();
    std::int32_t lowest = hole;
    std::int32_t highest = hole;
    const auto land = [&](std::size_t j, std::uint32_t column, std::uint32_t row, const std::int32_t* pixels) {
        const std::int32_t value = pixels[j * stride];
        cells[column * height + row] = value;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        // The hole filling needs to know the rows of loud values.
        if (!quiet(value)) {
            LoudRows& rows = loud[column];
            rows.first = std::min(rows.first, static_cast<std::int32_t>(row));
            rows.last = std::max(rows.last, static_cast<std::int32_t>(row));
        }
    };

    // A column at a time, in passes: the calls run in a loop of their own, the
    // rest four pixels at a time. Later pixels still land after earlier ones.
    std::array<float, image::capacity> theta;
    std::array<float, image::capacity> cosine;
    std::array<float, image::capacity> sine;
    for (std::int32_t i = 1; i <= width_; ++i) {
        const std::size_t first = static_cast<std::size_t>(i - 1) * height;
        const float* const radii = radii_.data() + first;
        const std::int32_t* const pixels = source.data() + (i - 1);
        thetas_of(thetas_.data() + first, theta.data());
        if (vector_trig_) {
            vector_cos_sin(theta.data(), height, cosine.data(), sine.data());
        } else {
            for (std::size_t j = 0; j < height; ++j) {
                float argument = theta[j];
                cosine[j] = cosf(argument);
                // Two calls, as asked for, not one merged sincosf.
#if defined(__SSE__)
                asm("" : "+x"(argument));
#else
                asm("" : "+m"(argument));
#endif
                sine[j] = sinf(argument);
            }
        }

        // Each product is one operation on two singles: the single
        // multiplication rounds it as the extended product stored to single.
        std::size_t j = 0;
#if defined(__SSE2__)
        const __m128i column_bases = _mm_set1_epi32(static_cast<std::int32_t>(column_base));
        const __m128i row_bases = _mm_set1_epi32(static_cast<std::int32_t>(row_base));
        const __m128i column_ends = _mm_set1_epi32(static_cast<std::int32_t>(columns));
        const __m128i row_ends = _mm_set1_epi32(static_cast<std::int32_t>(rows));
        for (; j + 4 <= height; j += 4) {
            const __m128 r = _mm_loadu_ps(radii + j);
            const __m128i xn = nearest4(_mm_mul_ps(_mm_loadu_ps(cosine.data() + j), r));
            const __m128i yn = nearest4(_mm_mul_ps(_mm_loadu_ps(sine.data() + j), r));
            const __m128i column = _mm_add_epi32(column_bases, xn);
            const __m128i row = _mm_sub_epi32(row_bases, yn);
            const __m128i inside = _mm_and_si128(below4(column, column_ends), below4(row, row_ends));
            int landed = _mm_movemask_ps(_mm_castsi128_ps(inside));
            if (landed == 0) continue;
            alignas(16) std::uint32_t column_of[4];
            alignas(16) std::uint32_t row_of[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(column_of), column);
            _mm_store_si128(reinterpret_cast<__m128i*>(row_of), row);
            if (landed == 0xF) {
                // All four, in order: the usual case away from the region's edge.
                land(j, column_of[0], row_of[0], pixels);
                land(j + 1, column_of[1], row_of[1], pixels);
                land(j + 2, column_of[2], row_of[2], pixels);
                land(j + 3, column_of[3], row_of[3], pixels);
                continue;
            }
            for (std::size_t k = 0; k < 4; ++k, landed >>= 1) {
                if ((landed & 1) != 0) land(j + k, column_of[k], row_of[k], pixels);
            }
        }
#endif
        for (; j < height; ++j) {
            const float p = cosine[j] * radii[j];
            const float q = sine[j] * radii[j];
            const std::uint32_t column = column_base + static_cast<std::uint32_t>(nearest(p));
            const std::uint32_t row = row_base - static_cast<std::uint32_t>(nearest(q));
            if (column < columns && row < rows) land(j, column, row, pixels);
        }
    }
    return std::max(-static_cast<std::int64_t>(lowest), static_cast<std::int64_t>(highest));
}

void StripTurn::turn(const image::Raster& source, float angle, image::Raster& destination) {
    if (width_ <= 0 || height_ <= 0) return;
    std::fill(work_.begin(), work_.end(), hole);
    std::fill(loud_.begin(), loud_.end(), LoudRows{});

    const auto height = static_cast<std::size_t>(height_);
    const auto upper_rows = static_cast<std::size_t>(upper_rows_);
    std::int64_t magnitude;
    if (thetas_on_grid_ && on_grid(angle)) {
        // (2 pi + angle) - theta and angle + theta are exact in double, so one
        // rounding to single gives what the extended chain and its store give.
        const double upper_offset = angle;
        const double lower_offset = static_cast<double>(two_pi) + static_cast<double>(angle);
        magnitude = map_pixels(source, [&](const float* signed_thetas, float* thetas) {
            offset_thetas(signed_thetas, 0, upper_rows, upper_offset, thetas);
            offset_thetas(signed_thetas, upper_rows, height, lower_offset, thetas);
        });
    } else {
        magnitude = map_pixels(source, [&](const float* signed_thetas, float* thetas) {
            for (std::size_t j = 0; j < upper_rows; ++j)
                thetas[j] = store_single(static_cast<long double>(angle) + signed_thetas[j]);
            for (std::size_t j = upper_rows; j < height; ++j)
                thetas[j] = store_single((two_pi - static_cast<long double>(-signed_thetas[j])) + angle);
        });
    }

    const Columns region{work_.data(), height_};
    if (magnitude <= integer_fill_bound) {
        fill_holes_integer(region, width_, loud_);
        copy_out(region, width_, destination);
    } else {
        copy_out(region, width_, destination);
        fill_holes(destination, width_, height_);
    }
}

}  // namespace anglerot::analysis
