#include "batch/output/batch_report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "batch/batch_error.hpp"
#include "batch/output/csv.hpp"
#include "report/recompute.hpp"
#include "report/report.hpp"
#include "sys/calls.hpp"

namespace anglerot::batch {

namespace {

std::string whole_file(const std::string& path) {
    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw BatchError(system_message("report: cannot read the rows of " + path, errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            const int error = errno;
            sys::close(fd);
            throw BatchError(system_message("report: cannot read the rows of " + path, error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    sys::close(fd);
    return text;
}

}  // namespace

anglerot::report::ImageRow report_row(const FrameResult& row) {
    anglerot::report::ImageRow r;
    static_cast<FrameResult&>(r) = row;
    return r;
}

bool write_batch_report(const std::string& report_path, const std::vector<std::string>& list,
                        const std::vector<std::string>& canonical, const std::vector<std::string>& images, std::vector<anglerot::report::ImageRow>& measured,
                        const std::optional<std::string>& csv, unsigned jobs,
                        const std::function<bool()>& stop_requested,
                        const anglerot::report::SearchStore* searches) {
    std::unordered_map<std::string, std::size_t> measured_at;
    for (std::size_t i = 0; i < images.size(); ++i) measured_at.emplace(images[i], i);
    std::unordered_map<std::string, anglerot::report::ImageRow> earlier;
    if (csv && measured_at.size() < list.size()) {
        bool header = true;  // the first record
        for (const CsvParser::Record& record : parse_csv(whole_file(*csv))) {
            const bool skip = header || !record.well_formed ||
                              (record.fields.size() != csv_columns && record.fields.size() != csv_columns_without_reason);
            header = false;
            if (skip) continue;
            if (const auto row = row_from_fields(record.fields))
                earlier.insert_or_assign(row->identity.canonical_path, report_row(*row));
        }
    }
    std::vector<anglerot::report::ImageRow> rows;
    rows.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& image = list[i];
        if (const auto now = measured_at.find(image); now != measured_at.end()) {
            rows.push_back(std::move(measured[now->second]));
        } else if (const auto before = earlier.find(canonical[i]); before != earlier.end()) {
            rows.push_back(std::move(before->second));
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
