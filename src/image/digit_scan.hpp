// Finding and reading runs of decimal digits many bytes at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace anglerot::image {

// The eight bytes at `p`, the first in the lowest byte.
inline std::uint64_t load_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The value of the first `count` bytes of `word` (1 to 8 of them), all digits.
inline std::uint32_t digits_value(std::uint64_t word, int count) {
    // Digits to the top, zeros (leading zeros) below, then pairs, quads, all.
    // Bytes beyond `count` may borrow from each other; they are shifted out.
    word = (word - 0x3030303030303030u) << (8 * (8 - count));
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFu;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFu;
    word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(word);
}

// Which of the 64 bytes at `p` are digits and which are blanks (the space
// only), one bit per byte, the first byte in the lowest bit.
struct ByteClasses {
    std::uint64_t digits = 0;
    std::uint64_t spaces = 0;
};

inline ByteClasses classify_64(const char* p) {
    ByteClasses classes;
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i space = _mm_set1_epi8(' ');
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i from_zero = _mm_sub_epi8(bytes, zero);
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, nine), from_zero);
        const __m128i blank = _mm_cmpeq_epi8(bytes, space);
        classes.digits |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(digit))) << (16 * part);
        classes.spaces |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(blank))) << (16 * part);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c - '0' < 10u) classes.digits |= std::uint64_t{1} << i;
        if (c == ' ') classes.spaces |= std::uint64_t{1} << i;
    }
#endif
    return classes;
}

}  // namespace anglerot::image
