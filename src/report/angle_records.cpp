#include "report/angle_records.hpp"

namespace anglerot::report {

namespace {
constexpr std::string_view angle_record = " Angle recu = ";
constexpr std::string_view record_end = " deg.";
}  // namespace

void AngleRecords::record(std::string_view line) {
    if (!line.starts_with(angle_record) || !line.ends_with(record_end)) return;
    line.remove_prefix(angle_record.size());
    line.remove_suffix(record_end.size());
    const auto first = line.find_first_not_of(' ');
    const auto last = line.find_last_not_of(' ');
    texts_.emplace_back(first == std::string_view::npos ? std::string_view{} : line.substr(first, last - first + 1));
}

}  // namespace anglerot::report
