/*
 * Runs one plan through a fresh Runner, after telling the output which row order to expect.
 */
#include "batch/driver/round.hpp"

namespace anglerot::batch {

RunSummary measure_planned(const BatchParts& parts, const FramePlan& plan,
                           std::vector<anglerot::report::ImageRow>* rows, anglerot::report::SearchStore* searches) {
    parts.output.expect_order(plan.canonical);
    Runner runner(parts.context, parts.options.jobs, parts.scratch, parts.output, parts.signals, parts.progress);
    runner.set_identities(&plan.canonical);
    // This must precede run(); without `rows`, `searches` is ignored.
    if (rows != nullptr) runner.keep_for_report(rows, searches);
    return runner.run(plan.images, plan.targets);
}

}  // namespace anglerot::batch
