#pragma once
// Which frames of a list need measuring, given the rows the CSV holds: a
// frame whose row matches its identity and bytes is done already; one whose
// bytes changed (or, with retry_failed, whose row failed) is measured again;
// its old row stays until the new one replaces it.
#include <cstddef>
#include <string>
#include <vector>

namespace anglerot::batch {

class CsvOutput;

struct FramePlan {
    std::vector<std::string> images;     // as given
    std::vector<std::string> targets;    // absolute, for the scratch directory
    std::vector<std::string> canonical;  // identities, for the rows
    std::size_t already = 0;             // frames with a row that stands
    bool failed_before = false;          // one of those rows failed
};

// `list` and `canonical` side by side; `cwd` absolute.
FramePlan plan_frames(const std::vector<std::string>& list, const std::vector<std::string>& canonical,
                      CsvOutput& output, bool retry_failed, const std::string& cwd);

}  // namespace anglerot::batch
