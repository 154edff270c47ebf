// What the page needs of each image: the search and pictures its worker
// handed over, and for a row kept from an earlier run, which has neither, a
// search of its frame again with the program's own code, in parallel.
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "pipeline/workspace.hpp"
#include "report/findings.hpp"
#include "report/image_row.hpp"
#include "report/search_store.hpp"

namespace anglerot::report {

// Thrown when `stop_requested` said yes: the work was given up.
class RecomputeStopped : public std::exception {
  public:
    const char* what() const noexcept override { return "stopped"; }
};

// One entry per row. Rows whose run stopped before its search are not read
// again. `jobs` threads, each with a workspace of its own. The calling
// thread asks `stop_requested` (when given) after each of its images. Throws
// std::bad_alloc when the rasters cannot be had.
// Rows whose search waits in `store` are given it back for their turn only;
// with `details_only`, an image not shown in detail keeps no more than its
// disagreements, so that the page's memory does not grow with the batch.
std::vector<Findings> recompute(const std::vector<ImageRow>& rows, const std::vector<bool>& detailed, unsigned jobs,
                                const std::function<bool()>& stop_requested = {}, const SearchStore* store = nullptr,
                                bool details_only = false);

// One image, in a workspace reused from image to image.
Findings recompute_one(const ImageRow& row, bool detailed, pipeline::Workspace& ws);

}  // namespace anglerot::report
