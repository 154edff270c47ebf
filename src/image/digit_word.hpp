// Reading up to seven decimal digits eight bytes at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace anglerot::image {

// The eight bytes at `p`, the first in the lowest byte.
inline std::uint64_t load_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The number of leading bytes of `word` that are the digits 0 to 9; 8 when all are.
// A byte that is not a digit may carry into the bytes above it, but those lie
// beyond the first non-digit and do not count.
inline int leading_digits(std::uint64_t word) {
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t threes = 0x3030303030303030u;
    const std::uint64_t not_digit = ((word & high) ^ threes) | (((word + 0x0606060606060606u) & high) ^ threes);
    return not_digit == 0 ? 8 : std::countr_zero(not_digit) >> 3;
}

// The value of the first `count` bytes of `word` (1 to 7 of them), all digits.
inline std::uint32_t digits_value(std::uint64_t word, int count) {
    // Digits to the top, zeros (leading zeros) below, then pairs, quads, all.
    word = (word - 0x3030303030303030u) << (8 * (8 - count));
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFu;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFu;
    word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(word);
}

}  // namespace anglerot::image
