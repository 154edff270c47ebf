// The text of a real item: the fewest decimal digits that identify the single
// value, exact ties taken upward, plain or E-form placement.
#pragma once

#include <cstddef>

namespace anglerot::text {

// The longest texts ("-0.000001234567", "-1.2345678E-38") stay under 17 characters.
inline constexpr std::size_t real_text_capacity = 32;

// Writes the item text of `value` to `out` (no terminator); returns its length.
std::size_t format_real(float value, char* out);

}  // namespace anglerot::text
