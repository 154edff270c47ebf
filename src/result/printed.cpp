/*
 * Keeps a number as the digits it was printed with, next to the value they read as. The factories
 * turn a float or an integer into text first, so its value, too, is read back from the text.
 */
#include "result/printed.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "text/real_format.hpp"

namespace anglerot::result {

Printed::Printed(std::string digits) : text_(std::move(digits)), number_(number_in(text_)) {}

Printed Printed::real(float value) {
    char digits[text::real_text_capacity];
    return Printed(std::string(digits, text::format_real(value, digits)));
}

Printed Printed::real(std::optional<float> value) { return value ? real(*value) : Printed(); }

Printed Printed::integer(std::int32_t value) { return Printed(std::to_string(value)); }

std::ostream& operator<<(std::ostream& out, const Printed& printed) { return out << printed.text(); }

std::optional<double> number_in(std::string_view text) {
    // strtod would skip leading blanks: a field with one is not a number here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // strtod needs a terminating zero, which a view need not have.
    const std::string whole(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(whole.c_str(), &end);
    // The whole text must be the number: "12 px" stops strtod early, an overflow sets errno, and
    // "inf" and "nan" parse but are not finite.
    if (end != whole.c_str() + whole.size() || errno != 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace anglerot::result
