// The text of an integer item: as few digits as needed, "-" before a negative.
#pragma once

#include <cstddef>
#include <cstdint>

namespace anglerot::text {

inline constexpr std::size_t integer_text_capacity = 11;

inline std::size_t format_integer(std::int32_t value, char* out) {
    // Work on the unsigned magnitude so that -2147483648 needs no special case.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                        : static_cast<std::uint32_t>(value);
    char digits[10];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t length = 0;
    if (value < 0) out[length++] = '-';
    while (n > 0) out[length++] = digits[--n];
    return length;
}

}  // namespace anglerot::text
