/*
 * Plans which images get details, gathers the findings of all rows, and writes the page only if no
 * finding disagrees with its row. Failures to allocate, measure or write come out as ReportError
 * with a message for the user. The page goes to a temporary file first and takes its final name by
 * a rename, so an earlier report stays in place until the new one is complete.
 */
#include "report/report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "report/consistency.hpp"
#include "report/page.hpp"
#include "report/recompute.hpp"
#include "sys/calls.hpp"

namespace anglerot::report {

namespace {

// Shown in full up to this many; past it, the count of the rest.
constexpr std::size_t most_differences_shown = 20;

// The caller passes the error number in, saved before any cleanup call could change errno.
std::string failure(const std::string& what, const std::string& path, int error) {
    return what + " " + printable_name(path) + ": " + std::strerror(error);
}

void write_whole(const std::string& path, const std::string& text) {
    // In the same directory as the target, because a rename cannot cross file systems.
    const std::string temporary = path + ".partial";
    const int fd = sys::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw ReportError(failure("cannot write the report", temporary, errno));
    int error = 0;
    if (sys::write_all(fd, text.data(), text.size(), error) != text.size()) {
        sys::close(fd);
        sys::unlink(temporary.c_str());
        throw ReportError(failure("cannot write the report", temporary, error));
    }
    // Closing can be the first to report a failed write, on a network file system for instance, so
    // the rename waits for its result.
    if (sys::close(fd) != 0) {
        // Saved first, since the unlink may set errno itself.
        const int error = errno;
        sys::unlink(temporary.c_str());
        throw ReportError(failure("cannot write the report", temporary, error));
    }
    // Replaces an existing report in one step: a reader sees the old page or the new one.
    if (sys::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        sys::unlink(temporary.c_str());
        throw ReportError(failure("cannot write the report", path, error));
    }
}

}  // namespace

void write_report(const std::string& path, const std::vector<ImageRow>& rows, const ReportSettings& settings) {
    const DetailPlan plan = plan_details(rows, settings.limits);
    std::vector<Findings> findings;
    try {
        // The last argument drops the traces and pictures of images not shown in detail.
        // RecomputeStopped derives from std::exception directly, so neither handler below catches
        // it and it reaches the caller.
        findings = recompute(rows, plan.detailed, settings.jobs, settings.stop_requested, settings.searches, true);
    } catch (const std::bad_alloc&) {
        throw ReportError("out of memory while measuring the images again");
    } catch (const std::runtime_error& error) {
        throw ReportError(error.what());
    }
    // Lines are collected in row order over all images, while `images` counts each disagreeing
    // image once, however many lines it has.
    std::vector<std::string> found;
    std::size_t images = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string>& d = findings[i].disagreements;
        if (d.empty()) continue;
        ++images;
        for (std::string& line : d) found.push_back(std::move(line));
    }
    if (!found.empty()) {
        std::string text = "the recomputed search disagrees with the run for " + std::to_string(images) +
                           (images == 1 ? " image" : " images") + "; no report written";
        // With 23 differences, 20 are listed, followed by "and 3 more".
        for (std::size_t i = 0; i < found.size() && i < most_differences_shown; ++i) text += "\n  " + found[i];
        if (found.size() > most_differences_shown)
            text += "\n  and " + std::to_string(found.size() - most_differences_shown) + " more";
        throw ReportError(text);
    }
    // The page text is complete before write_whole opens a file, so an exception while building it
    // leaves nothing on disk.
    write_whole(path, page(rows, findings, plan, settings.version));
}

}  // namespace anglerot::report
