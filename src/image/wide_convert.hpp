// Turning the digits of many values into numbers at once, with AVX2. A value
// comes as a digit word: the text of its digits in the top bytes of eight,
// the first digit lowest, the bytes below them zero.
#pragma once

// x86-64 only: the scan around it takes BMI2 bit instructions on 64 bits.
#if defined(__x86_64__) && defined(__GNUC__)
#define ANGLEROT_WIDE_SCAN 1

#include <immintrin.h>

#include <cstdint>

namespace anglerot::image {

// Four digit words as the pairs of four-digit quads they hold.
__attribute__((target("avx2"), always_inline)) inline __m256i quads_4(const std::uint64_t* w) {
    // One load per word: the words were just stored one by one, and a wide
    // load of them would wait for the stores to reach the cache.
    const __m128i low = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 1)));
    const __m128i high = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 2)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 3)));
    __m256i v =
        _mm256_and_si256(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), _mm256_set1_epi8(0x0F));
    v = _mm256_maddubs_epi16(v, _mm256_set1_epi16(0x010A));      // pairs: 10 times the first digit plus the second
    return _mm256_madd_epi16(v, _mm256_set1_epi32(0x00010064));  // quads: 100 times the first pair plus the second
}

// Eight values from their digit words into out[0, count), negated where
// `minus` has a bit when `with_signs`; a count of 0 or less stores nothing.
template <bool with_signs>
__attribute__((target("avx2"), always_inline)) inline void convert_8(const std::uint64_t* words, std::uint64_t minus,
                                                                     std::int32_t* out, int count) {
    // Quads fit 16 bits: packed, 10000 times the first quad plus the second,
    // then back in order (the pack works within each half).
    __m256i values = _mm256_packus_epi32(quads_4(words), quads_4(words + 4));
    values = _mm256_madd_epi16(values, _mm256_set1_epi32(0x0001'2710));
    values = _mm256_permutevar8x32_epi32(values, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    if constexpr (with_signs) {
        const __m256i lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i negative =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(minus & 255)), lanes), lanes);
        values = _mm256_sub_epi32(_mm256_xor_si256(values, negative), negative);
    }
    const __m256i stored = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_maskstore_epi32(out, stored, values);
}

}  // namespace anglerot::image

#endif
