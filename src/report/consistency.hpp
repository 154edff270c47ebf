// The search the report holds (a worker's trace, or its own search again)
// must be the search the program ran: every field of its row, and every
// angle text it printed when those were kept.
#pragma once

#include <string>
#include <vector>

#include "report/findings.hpp"
#include "report/image_row.hpp"

namespace anglerot::report {

// Each difference as one line naming the image; empty when they agree.
std::vector<std::string> differences(const ImageRow& row, const Findings& findings);

// The real text the program prints for `value`.
std::string real_text(float value);

// A file name made safe for a one-line message: control bytes become '?'.
std::string printable_name(const std::string& file);

}  // namespace anglerot::report
