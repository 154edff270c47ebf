// The report of a batch: takes each image's search from the worker that
// measured it (searching again only the rows kept from an earlier run),
// checks that the rows agree with it, and writes the page.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/image_row.hpp"
#include "report/search_store.hpp"
#include "report/sampling.hpp"

namespace anglerot::report {

// The report cannot be written, or the recomputed search disagrees with a
// row: what() is one line, or one line per difference.
class ReportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ReportSettings {
    unsigned jobs = 1;
    std::string version;
    DetailLimits limits;
    // Asked between images; a yes gives the report up (RecomputeStopped).
    std::function<bool()> stop_requested;
    // Where the rows' searches wait, when they are not in the rows.
    const SearchStore* searches = nullptr;
};

// `rows` in input order. Writes `path` whole or not at all (a page is only
// ever replaced by a finished one). Throws ReportError, or RecomputeStopped
// (recompute.hpp) when asked to stop.
void write_report(const std::string& path, const std::vector<ImageRow>& rows, const ReportSettings& settings);

}  // namespace anglerot::report
