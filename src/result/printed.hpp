// A number as a program printed it: its digits exactly as they stand in the
// program's records or rota.in (a row shows what the program showed,
// whichever program printed it), and its value, read once where the text
// came in. Values measured here get their digits from the program's own
// formatter.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace anglerot::result {

class Printed {
public:
    Printed() = default;
    // Text from an edge: a record, rota.in, a CSV field, the wire.
    Printed(std::string digits);  // NOLINT: implicit, as a field's text
    Printed(const char* digits) : Printed(std::string(digits)) {}
    Printed(std::string_view digits) : Printed(std::string(digits)) {}
    // The program's digits for a value; none gives an empty field.
    static Printed real(float value);
    static Printed real(std::optional<float> value);
    static Printed integer(std::int32_t value);

    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }
    // The value, when the whole text is one finite number.
    std::optional<double> number() const { return number_; }

    bool operator==(const Printed& other) const { return text_ == other.text_; }
    bool operator==(std::string_view text) const { return text_ == text; }
    bool operator==(const char* text) const { return text_ == text; }
    bool operator==(const std::string& text) const { return text_ == text; }

private:
    std::string text_;
    std::optional<double> number_;
};

// Its text, for test messages.
std::ostream& operator<<(std::ostream& out, const Printed& printed);

// The number a field holds, when the whole field is one finite number (no
// leading blank).
std::optional<double> number_in(std::string_view text);

}  // namespace anglerot::result
