#include "batch/plan/frame_plan.hpp"

#include "batch/output/csv_output.hpp"
#include "batch/plan/fingerprint.hpp"

namespace anglerot::batch {

FramePlan plan_frames(const std::vector<std::string>& list, const std::vector<std::string>& canonical,
                      CsvOutput& output, bool retry_failed, const std::string& cwd) {
    FramePlan plan;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (const FrameResult* row = output.row_for(canonical[i])) {
            const bool failed = !row->status.measured();
            const bool again = failed && retry_failed;
            if (!again && fingerprint_of(list[i]) == Fingerprint{row->identity.size, row->identity.mtime, row->identity.content_hash}) {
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
