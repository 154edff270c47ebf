#include "batch/plan/frame_plan.hpp"

#include "batch/output/csv_output.hpp"
#include "batch/plan/fingerprint.hpp"

namespace anglerot::batch {

namespace {

// A measured row always carries its assessment: a range, a fit or a
// warning. Without any, the worker's assessment was lost (it is best
// effort), and the row is measured again, as one without its fingerprint is.
bool incomplete(const FrameResult& row) {
    return row.status.measured() && row.trust.range_low.empty() && row.trust.range_high.empty() &&
           row.trust.fit_angle.empty() && row.trust.warnings.empty();
}

}  // namespace

FramePlan plan_frames(const std::vector<std::string>& list, const std::vector<std::string>& canonical,
                      CsvOutput& output, bool retry_failed, const std::string& cwd) {
    FramePlan plan;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (const FrameResult* row = output.row_for(canonical[i])) {
            const bool failed = !row->status.measured();
            const bool again = (failed && retry_failed) || incomplete(*row);
            if (!again && fingerprint_of(list[i]) == row->identity.bytes) {
                ++plan.already;
                plan.failed_before = plan.failed_before || failed;
                continue;
            }
        }
        plan.images.push_back(list[i]);
        plan.targets.push_back(!list[i].empty() && list[i].front() == '/' ? list[i] : cwd + "/" + list[i]);
        plan.canonical.push_back(canonical[i]);
    }
    return plan;
}

}  // namespace anglerot::batch
