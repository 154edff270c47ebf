// The steps are those of the C library's build for processors with fused
// multiply-add, one for one: the same constants, the same products, the same
// fused operations in the same order, in double, rounded once to single.
#include "analysis/vector_trig.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && defined(__GLIBC__)
#include <gnu/libc-version.h>
#include <immintrin.h>
#define ANGLEROT_VECTOR_TRIG 1
#endif

namespace anglerot::analysis {

bool trig_checked_on(std::string_view libc_version) {
    // Versions on which every input was compared; another version may have
    // other constants or other steps.
    return libc_version == "2.36";
}

#if defined(ANGLEROT_VECTOR_TRIG)
namespace {

// The quadrant ends up in bits 24 and up of the truncated product, so that
// negative products round as positive ones do.
constexpr double two_over_pi_scaled = 0x1.45f306dc9c883p+23;
constexpr double half_pi = 0x1.921fb54442d18p0;
// cos r ~ c0 + c1 r^2 + ... + c4 r^8, sin r ~ r + s1 r^3 + s2 r^5 + s3 r^7.
constexpr double c0 = 1.0;
constexpr double c1 = -0x1.ffffffd0c621cp-2;
constexpr double c2 = 0x1.55553e1068f19p-5;
constexpr double c3 = -0x1.6c087e89a359dp-10;
constexpr double c4 = 0x1.99343027bf8c3p-16;
constexpr double s1 = -0x1.555545995a603p-3;
constexpr double s2 = 0x1.1107605230bc4p-7;
constexpr double s3 = -0x1.994eb3774cf24p-13;

// Bits 20..30 of |x|, which is all the library looks at to choose its path.
constexpr std::int32_t reduce_from = 0x3f4;  // |x| >= 0.8125: reduce by quarter turns
constexpr std::int32_t tiny_below = 0x398;   // |x| < 2^-12: sin x = x, cos x = 1
constexpr std::int32_t large_from = 0x42f;   // |x| >= 120, inf, NaN: left to the library

struct Four {
    __m128 sine;
    __m128 cosine;
};

__attribute__((target("avx2,fma"))) inline __m256d flipped(double value, __m256d sign) {
    return _mm256_xor_pd(_mm256_set1_pd(value), sign);
}

// Four lanes in double; n is the quadrant (0 where x is not reduced).
__attribute__((target("avx2,fma"))) inline Four four(__m256d x, __m128i n) {
    const __m256i n64 = _mm256_cvtepi32_epi64(n);
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256d r = _mm256_fnmadd_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(half_pi), x);
    const __m256d r2 = _mm256_mul_pd(r, r);
    // The odd quadrants swap the polynomials; quadrants 1 and 2 negate r for
    // the sine polynomial, 2 and 3 every cosine coefficient. Flipping the sign
    // bit is what the library's multiplication by -1 and its second table do.
    const __m256i odd = _mm256_cmpeq_epi64(_mm256_and_si256(n64, one), one);
    const __m256d negate_r =
        _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(_mm256_xor_si256(n64, _mm256_srli_epi64(n64, 1)), one), 63));
    const __m256d negate_c = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(n64, _mm256_set1_epi64x(2)), 62));

    const __m256d rs = _mm256_xor_pd(r, negate_r);
    const __m256d r3 = _mm256_mul_pd(r2, rs);
    const __m256d s_high = _mm256_fmadd_pd(r2, _mm256_set1_pd(s3), _mm256_set1_pd(s2));
    const __m256d r7 = _mm256_mul_pd(r2, r3);
    const __m256d s_low = _mm256_fmadd_pd(r3, _mm256_set1_pd(s1), rs);
    const __m256d sine = _mm256_fmadd_pd(s_high, r7, s_low);

    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d c_low = _mm256_fmadd_pd(r2, flipped(c1, negate_c), flipped(c0, negate_c));
    const __m256d c_high = _mm256_fmadd_pd(r2, flipped(c4, negate_c), flipped(c3, negate_c));
    const __m256d r6 = _mm256_mul_pd(r2, r4);
    const __m256d c_mid = _mm256_fmadd_pd(r4, flipped(c2, negate_c), c_low);
    const __m256d cosine = _mm256_fmadd_pd(c_high, r6, c_mid);

    const __m256d swap = _mm256_castsi256_pd(odd);
    return {_mm256_cvtpd_ps(_mm256_blendv_pd(sine, cosine, swap)), _mm256_cvtpd_ps(_mm256_blendv_pd(cosine, sine, swap))};
}

__attribute__((target("avx2,fma"))) inline void eight(const float* theta, float* cosine, float* sine) {
    const __m256 y = _mm256_loadu_ps(theta);
    const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(y), 20), _mm256_set1_epi32(0x7ff));
    const __m256i unreduced = _mm256_cmpgt_epi32(_mm256_set1_epi32(reduce_from), top);
    const __m256i tiny = _mm256_cmpgt_epi32(_mm256_set1_epi32(tiny_below), top);
    const __m256i ours = _mm256_cmpgt_epi32(_mm256_set1_epi32(large_from), top);

    const __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(y));
    const __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(y, 1));
    const __m256d scale = _mm256_set1_pd(two_over_pi_scaled);
    // Lanes out of range convert to the integer indefinite; their results are
    // replaced below.
    __m256i n = _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_mul_pd(high, scale)),
                                 _mm256_cvttpd_epi32(_mm256_mul_pd(low, scale)));
    n = _mm256_srai_epi32(_mm256_add_epi32(n, _mm256_set1_epi32(0x800000)), 24);
    n = _mm256_andnot_si256(unreduced, n);

    const Four first = four(low, _mm256_castsi256_si128(n));
    const Four second = four(high, _mm256_extracti128_si256(n, 1));
    const __m256 tiny_lanes = _mm256_castsi256_ps(tiny);
    const __m256 s = _mm256_blendv_ps(_mm256_set_m128(second.sine, first.sine), y, tiny_lanes);
    const __m256 c = _mm256_blendv_ps(_mm256_set_m128(second.cosine, first.cosine), _mm256_set1_ps(1.0f), tiny_lanes);
    _mm256_storeu_ps(sine, s);
    _mm256_storeu_ps(cosine, c);

    for (unsigned others = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ours))) & 0xFFu; others != 0;
         others &= others - 1) {
        const int k = std::countr_zero(others);
        float argument = theta[k];
        cosine[k] = cosf(argument);
        // Keeps the two calls from being merged into one sincosf.
        asm("" : "+x"(argument));
        sine[k] = sinf(argument);
    }
}

// Inputs on which the library's build without fused multiply-add gives other
// bits than the one these steps follow: cosf near 11 pi / 2, sinf near 17 pi,
// 26 pi and 27 pi, where the reduction cancels most bits.
constexpr std::array<float, 8> builds_differ = {
    0x1.1475b6p+4f, 0x1.1475b8p+4f, 0x1.1475bap+4f, 0x1.1475bcp+4f,
    0x1.ab6152p+5f, 0x1.46b80ep+6f, 0x1.46ba88p+6f, 0x1.52e6c0p+6f,
};

}  // namespace

__attribute__((target("avx2,fma"))) void vector_cos_sin(const float* theta, std::size_t count, float* cosine,
                                                        float* sine) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) eight(theta + i, cosine + i, sine + i);
    if (i == count) return;
    std::array<float, 8> in{};
    std::array<float, 8> c;
    std::array<float, 8> s;
    const std::size_t rest = count - i;
    for (std::size_t k = 0; k < rest; ++k) in[k] = theta[i + k];
    eight(in.data(), c.data(), s.data());
    for (std::size_t k = 0; k < rest; ++k) {
        cosine[i + k] = c[k];
        sine[i + k] = s[k];
    }
}

bool vector_trig_usable() {
    if (!trig_checked_on(gnu_get_libc_version())) return false;
    // The library picks its fused multiply-add build by these two features.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
    std::array<float, builds_differ.size()> c;
    std::array<float, builds_differ.size()> s;
    vector_cos_sin(builds_differ.data(), builds_differ.size(), c.data(), s.data());
    for (std::size_t k = 0; k < builds_differ.size(); ++k) {
        float argument = builds_differ[k];
        const float library_cosine = cosf(argument);
        asm("" : "+x"(argument));
        const float library_sine = sinf(argument);
        if (std::bit_cast<std::uint32_t>(library_cosine) != std::bit_cast<std::uint32_t>(c[k]) ||
            std::bit_cast<std::uint32_t>(library_sine) != std::bit_cast<std::uint32_t>(s[k]))
            return false;
    }
    return true;
}

#else

bool vector_trig_usable() { return false; }

void vector_cos_sin(const float* theta, std::size_t count, float* cosine, float* sine) {
    for (std::size_t i = 0; i < count; ++i) {
        cosine[i] = std::cos(theta[i]);
        sine[i] = std::sin(theta[i]);
    }
}

#endif

}  // namespace anglerot::analysis
