// Reading a run of decimal digits as one word.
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

// The number written by the digits of `word`, one digit value (0 to 9) per
// byte, the first digit in the lowest byte; zero bytes before the first digit
// count as leading zeros.
inline std::uint32_t digit_bytes_value(std::uint64_t word) {
    word = word * 10 + (word >> 8);  // pairs, in the low byte of each 16 bits
    constexpr std::uint64_t pairs = 0x000000FF000000FFu;
    const std::uint64_t high = (word & pairs) * (100 + (std::uint64_t{1000000} << 32));
    const std::uint64_t low = ((word >> 16) & pairs) * (1 + (std::uint64_t{10000} << 32));
    return static_cast<std::uint32_t>((high + low) >> 32);
}

}  // namespace anglerot::image
