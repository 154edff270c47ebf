#include "report/angle_records.hpp"

namespace anglerot::report {

namespace {
constexpr std::string_view angle_record = " Angle recu = ";
constexpr std::string_view record_end = " deg.";
// An angle record is short; longer lines are never one and are not kept.
constexpr std::size_t longest_kept_line = 128;
}  // namespace

void AngleRecords::end_line() {
    std::string_view line = line_;
    if (!too_long_ && line.starts_with(angle_record) && line.ends_with(record_end)) {
        line.remove_prefix(angle_record.size());
        line.remove_suffix(record_end.size());
        const auto first = line.find_first_not_of(' ');
        const auto last = line.find_last_not_of(' ');
        texts_.emplace_back(first == std::string_view::npos ? std::string_view{}
                                                            : line.substr(first, last - first + 1));
    }
    line_.clear();
    too_long_ = false;
}

void AngleRecords::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        if (line_.size() + piece.size() <= longest_kept_line)
            line_.append(piece);
        else
            too_long_ = true;
        if (newline == std::string_view::npos) return;
        end_line();
        bytes.remove_prefix(newline + 1);
    }
}

void AngleRecords::finish() {
    if (!line_.empty() || too_long_) end_line();
}

}  // namespace anglerot::report
