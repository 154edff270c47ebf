// The text of a real item: the fewest decimal digits that identify the single
// value, exact ties taken upward, plain or E-form placement.
#pragma once

#include <cstddef>

namespace anglerot::text {

// Longest output: "-1.2345678E-45" style, well under 32 characters.
inline constexpr std::size_t real_text_capacity = 32;

// Writes the item text of `value` to `out` (no terminator); returns its length.
std::size_t format_real(float value, char* out);

}  // namespace anglerot::text
