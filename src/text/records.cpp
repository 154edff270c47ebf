/*
 * Cuts the value out of a record line by taking off the leading blank, the label and the unit in
 * turn; the result is a view into the caller's line, not a copy.
 */
#include "text/records.hpp"

namespace anglerot::text {

std::optional<std::string_view> record_value(std::string_view line, std::string_view label, std::string_view unit) {
    if (line.empty() || line.front() != record_lead) return std::nullopt;
    line.remove_prefix(1);
    if (!line.starts_with(label)) return std::nullopt;
    line.remove_prefix(label.size());
    if (!line.ends_with(unit)) return std::nullopt;
    line.remove_suffix(unit.size());
    const auto first = line.find_first_not_of(' ');
    // Blanks alone still match: the value is empty, not missing.
    if (first == std::string_view::npos) return std::string_view{};
    const auto last = line.find_last_not_of(' ');
    return line.substr(first, last - first + 1);
}

}  // namespace anglerot::text
