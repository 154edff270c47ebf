#include "batch/output/batch_report.hpp"

#include <unordered_map>

#include "batch/batch_error.hpp"
#include "report/recompute.hpp"
#include "report/report.hpp"

namespace anglerot::batch {

anglerot::report::ImageRow report_row(const FrameResult& row) {
    anglerot::report::ImageRow r;
    static_cast<FrameResult&>(r) = row;
    return r;
}

bool write_batch_report(const std::string& report_path, const std::vector<std::string>& list,
                        const std::vector<std::string>& canonical, const std::vector<std::string>& images, std::vector<anglerot::report::ImageRow>& measured,
                        const CsvOutput* earlier, unsigned jobs,
                        const std::function<bool()>& stop_requested,
                        const anglerot::report::SearchStore* searches) {
    std::unordered_map<std::string, std::size_t> measured_at;
    for (std::size_t i = 0; i < images.size(); ++i) measured_at.emplace(images[i], i);
    std::vector<anglerot::report::ImageRow> rows;
    rows.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& image = list[i];
        if (const auto now = measured_at.find(image); now != measured_at.end()) {
            rows.push_back(std::move(measured[now->second]));
        } else if (const FrameResult* before = earlier != nullptr ? earlier->row_for(canonical[i]) : nullptr) {
            rows.push_back(report_row(*before));
        } else {
            throw BatchError("report: no row for " + image);
        }
    }
    anglerot::report::ReportSettings settings;
    settings.jobs = jobs;
    settings.version = ANGLEROT_VERSION;
    settings.stop_requested = stop_requested;
    settings.searches = searches;
    try {
        anglerot::report::write_report(report_path, rows, settings);
    } catch (const anglerot::report::RecomputeStopped&) {
        return false;
    } catch (const anglerot::report::ReportError& error) {
        throw BatchError(std::string("report: ") + error.what());
    }
    return true;
}

}  // namespace anglerot::batch
