// What a reader should know before using a measured angle, as enumerated
// words: the one table of the words and their meanings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace anglerot::result {

enum class Warning : std::uint8_t {
    column_at_edge, hot_column, flat, open_range, wide_range, no_line, disagrees, elsewhere, several_lines
};

struct WarningWord {
    Warning warning;
    std::string_view word;
    std::string_view meaning;
};

// Every warning, in the order a row lists them; the CSV, the report's legend,
// --help and the docs follow this table. The limits the meanings name are
// trust's (trust/warnings.hpp checks them).
inline constexpr std::array<WarningWord, 9> warning_words{{
    {Warning::column_at_edge, "column-at-edge", "the strip or the feature is cut by the image's edge"},
    {Warning::hot_column, "hot-column", "the brightest column is a hot column of the detector"},
    {Warning::flat, "flat", "no turn measured more than the unturned image"},
    {Warning::open_range, "open-range", "a side of the bracket is empty"},
    {Warning::wide_range, "wide-range", "the bracket is wider than 0.5 degrees"},
    {Warning::no_line, "no-line", "no line-like feature to fit"},
    {Warning::disagrees, "disagrees",
     "the fit lies outside the bracket by more than 3 standard errors plus 0.05 degrees, "
     "or the angle lies more than 3 standard errors plus 0.2 degrees from the fit"},
    {Warning::elsewhere, "elsewhere",
     "the fitted feature does not pass within 3 columns plus its width of the brightest column"},
    {Warning::several_lines, "several-lines",
     "another line-like feature, at least a quarter as long as the one fitted, stands out at least a quarter as strongly"},
}};

consteval bool in_enum_order() {
    for (std::size_t i = 0; i < warning_words.size(); ++i)
        if (static_cast<std::size_t>(warning_words[i].warning) != i) return false;
    return true;
}
static_assert(in_enum_order(), "a warning's word is found by its value");

class WarningSet {
  public:
    void add(Warning w) { bits_ |= bit(w); }
    bool has(Warning w) const { return (bits_ & bit(w)) != 0; }
    bool empty() const { return bits_ == 0; }
    bool operator==(const WarningSet&) const = default;

  private:
    static std::uint16_t bit(Warning w) { return static_cast<std::uint16_t>(1U << static_cast<unsigned>(w)); }
    std::uint16_t bits_ = 0;
};

std::string_view warning_word(Warning w);
// The words of the set in the table's order, joined by ';'; empty for none.
std::string warnings_text(WarningSet set);
// The set a ';'-joined text names; nothing when a word is unknown, repeated
// or out of the table's order (such text would not come back as it was).
std::optional<WarningSet> parse_warnings(std::string_view text);

}  // namespace anglerot::result
