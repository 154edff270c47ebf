/*
 * Gathers one row for each image of the input list, in list order, and has them written as a
 * report. Rows measured by this run are found by path and come first; the rest are taken from the
 * CSV by canonical path. An image found in neither ends the work with BatchError before
 * write_report() is called. Rows are moved out of `measured`, so the caller must not count on its
 * contents afterwards.
 */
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
    const int error = sys::read_all(fd, text);
    // Closed before the error is looked at, so that a failed read releases the descriptor too.
    sys::close(fd);
    if (error != 0) throw BatchError(system_message("report: cannot read the rows of " + path, error));
    return text;
}

}  // namespace

anglerot::report::ImageRow report_row(const FrameResult& row) {
    anglerot::report::ImageRow r;
    // Assigns the base part alone; what ImageRow adds to it keeps its defaults.
    static_cast<FrameResult&>(r) = row;
    return r;
}

bool write_batch_report(const std::string& report_path, const std::vector<std::string>& list,
                        const std::vector<std::string>& canonical, const std::vector<std::string>& images, std::vector<anglerot::report::ImageRow>& measured,
                        const std::optional<std::string>& csv, unsigned jobs,
                        const std::function<bool()>& stop_requested) {
    std::unordered_map<std::string, std::size_t> measured_at;
    // images[i] and measured[i] belong to the same image, so the index stored here also finds the
    // row.
    for (std::size_t i = 0; i < images.size(); ++i) measured_at.emplace(images[i], i);
    std::unordered_map<std::string, anglerot::report::ImageRow> earlier;
    // With 10 images listed and 10 measured the CSV is not read; with 7 measured it has to supply
    // the other 3.
    if (csv && measured_at.size() < list.size()) {
        bool header = true;  // the first record
        for (const CsvParser::Record& record : parse_csv(whole_file(*csv))) {
            const bool skip = header || !record.well_formed ||
                              (record.fields.size() != csv_columns && record.fields.size() != csv_columns_without_reason);
            header = false;
            if (skip) continue;
            // A row whose status or warnings cannot be parsed is passed over. Of several rows for
            // one canonical path, the last in the file wins.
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
