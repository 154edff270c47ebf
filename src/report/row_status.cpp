/*
 * Looks a status up in row_statuses, where one entry stands for all signal numbers.
 */
#include "report/row_status.hpp"

#include <algorithm>

namespace anglerot::report {

std::string status_meaning(std::string_view status) {
    constexpr std::string_view signal = "signal ";
    // Needs at least one digit after the prefix, and digits only; "signal " alone is unknown.
    const bool by_signal = status.starts_with(signal) && status.size() > signal.size() &&
                           std::all_of(status.begin() + signal.size(), status.end(),
                                       [](char c) { return c >= '0' && c <= '9'; });
    for (const StatusMeaning& s : row_statuses) {
        const bool any_signal = s.status == any_signal_status;
        // The closing N gives way to the number: "signal 11" becomes "killed by signal 11".
        if (any_signal && by_signal)
            return std::string(s.meaning.substr(0, s.meaning.size() - 1)).append(status.substr(signal.size()));
        // The placeholder entry is left out here, so a literal "signal N" is unknown too.
        if (!any_signal && s.status == status) return std::string(s.meaning);
    }
    return "unknown status";
}

}  // namespace anglerot::report
