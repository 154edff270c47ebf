/*
 * Keeps the text of each angle record it is handed, in arrival order, and ignores other lines.
 */
#include "report/angle_records.hpp"

#include "text/records.hpp"

namespace anglerot::report {

void AngleRecords::record(std::string_view line) {
    if (const auto text = text::record_value(line, text::records::angle, text::records::angle_unit))
        texts_.emplace_back(*text);
}

}  // namespace anglerot::report
