#pragma once
// --report: hands the batch's rows, in input order, to the report once the
// batch is done.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/output/csv.hpp"
#include "batch/output/csv_output.hpp"
#include "report/image_row.hpp"
#include "report/search_store.hpp"

namespace anglerot::batch {

// A CSV row as the report takes it: its fields, without records or trace.
anglerot::report::ImageRow report_row(const FrameResult& row);

// `list` is the input list, `canonical` its frames' identities; `images` the
// part of it measured by this run, and `measured` their rows, angle texts and
// the workers' searches, in the same order. The other images' rows are those
// `earlier` holds (rows of an earlier run; none without an output file),
// found by identity. `searches` holds what `measured` left in it.
// Returns false, with no page written, when `stop_requested` said yes. Throws
// BatchError when a row cannot be found or the report fails.
bool write_batch_report(const std::string& report_path, const std::vector<std::string>& list,
                        const std::vector<std::string>& canonical, const std::vector<std::string>& images, std::vector<anglerot::report::ImageRow>& measured,
                        const CsvOutput* earlier, unsigned jobs,
                        const std::function<bool()>& stop_requested,
                        const anglerot::report::SearchStore* searches = nullptr);

}  // namespace anglerot::batch
