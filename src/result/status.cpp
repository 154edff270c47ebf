/*
 * Converts a row's status to and from its CSV text, its number and its meaning, with row_statuses
 * as the common source. Only killed and other_exit carry a number of their own; the rest take
 * theirs from the table. Parsing builds the text again from what it read and refuses any
 * difference, so an accepted field can be written back unchanged, the older signal form aside.
 */
#include "result/status.hpp"

#include <charconv>

namespace anglerot::result {
namespace {

const StatusMeaning* entry_of(Status status) {
    for (const StatusMeaning& s : row_statuses)
        if (s.status == status) return &s;
    return nullptr;
}

std::optional<int> small_number(std::string_view digits) {
    // Three digits at most cannot overflow an int, so the result of from_chars needs no check.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

}  // namespace

RowStatus RowStatus::exited(int exit_status) {
    // killed is skipped because its 0 in the table is no exit status. Status 5 gives refused_frame
    // with number 0, while 42 matches nothing and gives other_exit with number 42.
    for (const StatusMeaning& s : row_statuses)
        if (s.status != Status::killed && s.exit_status == exit_status) return {s.status, 0};
    return {Status::other_exit, exit_status};
}

int status_number(RowStatus status) {
    if (status.status == Status::killed || status.status == Status::other_exit) return status.number;
    // Never null here: other_exit, the one status without a table entry, has already returned.
    return entry_of(status.status)->exit_status;
}

std::string status_text(RowStatus status) {
    if (status.status == Status::killed) return "-" + std::to_string(status.number);
    if (status.status == Status::other_exit) return std::to_string(status.number);
    return std::string(entry_of(status.status)->text);
}

std::optional<RowStatus> parse_status(std::string_view text) {
    if (text.starts_with(legacy_signal_prefix)) {
        const std::optional<int> number = small_number(text.substr(legacy_signal_prefix.size()));
        // "signal 09" reads as 9, would be rebuilt as "signal 9", and is therefore refused.
        if (!number || "signal " + std::to_string(*number) != text) return std::nullopt;
        return RowStatus::killed_by(*number);
    }
    const bool by_signal = text.starts_with('-');
    const std::optional<int> number = small_number(by_signal ? text.substr(1) : text);
    if (!number) return std::nullopt;
    const RowStatus status = by_signal ? RowStatus::killed_by(*number) : RowStatus::exited(*number);
    // Leading zeros would not come back as they were read.
    if (status_text(status) != text) return std::nullopt;
    return status;
}

bool legacy_status(std::string_view text) { return text.starts_with(legacy_signal_prefix); }

std::string status_meaning(RowStatus status) {
    if (status.status == Status::other_exit) return "unknown status";
    const std::string_view meaning = entry_of(status.status)->meaning;
    if (status.status != Status::killed) return std::string(meaning);
    // Drops the meaning's final N and puts the number there: signal 9 gives "killed by signal 9".
    return std::string(meaning.substr(0, meaning.size() - 1)).append(std::to_string(status.number));
}

}  // namespace anglerot::result
