#pragma once
// What a batch over a list and every round of a watched folder share: the
// frames a plan leaves to measure, handed to the pool by a runner of their
// own, their rows to the CSV and, for a page, to the report.
#include <vector>

#include "batch/output/csv_output.hpp"
#include "batch/output/progress.hpp"
#include "batch/plan/frame_plan.hpp"
#include "batch/plan/options.hpp"
#include "batch/pool/child.hpp"
#include "batch/pool/runner.hpp"
#include "batch/pool/scratch.hpp"
#include "batch/pool/signals.hpp"
#include "report/image_row.hpp"
#include "report/search_store.hpp"

namespace anglerot::batch {

// Everything a batch keeps from its start to its end.
struct BatchParts {
    const Options& options;
    const ChildContext& context;
    CsvOutput& output;
    SignalWatch& signals;
    ScratchArea& scratch;
    Progress& progress;
};

// Measures what `plan` leaves. With `rows`, each frame's row and what the
// report draws of it, at its place among `plan.images`, its search waiting in
// `searches` when given. Throws BatchError when the batch cannot go on.
RunSummary measure_planned(const BatchParts& parts, const FramePlan& plan,
                           std::vector<anglerot::report::ImageRow>* rows = nullptr,
                           anglerot::report::SearchStore* searches = nullptr);

}  // namespace anglerot::batch
