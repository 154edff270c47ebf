// The program's records. Their texts and forms are the batch's data too: its
// record scanner, the report and the tests read them back from here.
#pragma once

#include <optional>
#include <string_view>

namespace anglerot::text {

// Every free-form record starts with this blank.
inline constexpr char record_lead = ' ';

namespace records {
inline constexpr std::string_view reading = "Reading AOD data...";
// Then the column (an integer).
inline constexpr std::string_view peak_column = "Colonne maximale=";
// Then the angle in degrees (a real), then the unit.
inline constexpr std::string_view angle = "Angle recu = ";
inline constexpr std::string_view angle_unit = " deg.";
// Then the trial count (an integer).
inline constexpr std::string_view trial_count = "Le nombre d'iterations pour converger=";
}  // namespace records

// The value of a printed record line (without its line feed) that starts
// with `label` and ends with `unit`, its blanks trimmed; nothing when the line
// is not such a record.
std::optional<std::string_view> record_value(std::string_view line, std::string_view label,
                                             std::string_view unit = {});

}  // namespace anglerot::text
