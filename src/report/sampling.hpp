// Which images get a section of their own. A small batch: all of them. A
// large one: the failed and unusual ones first, then an evenly spread sample
// of the rest, so that the page stays small enough to open quickly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/image_row.hpp"

namespace anglerot::report {

struct DetailLimits {
    std::size_t sections = 200;  // sections on the page at most
    std::size_t unusual = 150;   // of which failed or unusual at most
};

struct DetailPlan {
    std::vector<bool> detailed;
    std::vector<std::string> unusual;  // per image: why it stands out, empty when it does not
    std::size_t unusual_count = 0;
    std::size_t unusual_shown = 0;
    std::size_t usual_count = 0;
    std::size_t usual_shown = 0;
    bool all() const { return unusual_shown == unusual_count && usual_shown == usual_count; }
};

// An image is unusual when its run failed, when it has warnings, or its angle, trial count or
// brightest column lies beyond the batch's fences (see outside_fences), which
// reach at least a tenth of the median's size.
DetailPlan plan_details(const std::vector<ImageRow>& rows, DetailLimits limits = {});

// Whether the row holds the trust columns: a measured image always has a fit
// or the warning that it has none. A row kept from an older CSV has neither.
bool assessed(const ImageRow& row);
// A row's warnings as words, in the table's order.
std::vector<std::string> warning_words(result::WarningSet warnings);
// A row's warnings as words joined by ", ".
std::string warning_list(result::WarningSet warnings);

}  // namespace anglerot::report
