#include "report/recompute.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "analysis/fp_environment.hpp"
#include "pipeline/silent_voice.hpp"
#include "report/consistency.hpp"
#include "report/pictures.hpp"
#include "sys/calls.hpp"

namespace anglerot::report {

namespace {

void draw(Findings& f, pipeline::Workspace& ws) {
    f.pictures = draw_pictures(ws.source, f.width, f.height, f.trace, ws.strip, ws.rotated, ws.picture_turn);
}

// The pictures the worker made, kept in a file of the batch's scratch area.
std::optional<Pictures> kept_pictures(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    const int error = sys::read_all(fd, bytes);
    sys::close(fd);
    // Cut short, they would be other pictures: drawn again instead.
    if (error != 0) return std::nullopt;
    return pictures_from_bytes(bytes);
}

// Never opens what is not a plain file now: a FIFO would wait for a writer.
std::optional<std::string> not_a_file(const std::string& path) {
    struct stat st {};
    if (sys::stat(path.c_str(), &st) != 0) return std::string("it cannot be found now: ") + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file now";
    return std::nullopt;
}

Findings with_trace(const ImageRow& row, bool detailed, pipeline::Workspace& ws) {
    Findings f;
    f.searched = true;
    f.width = row.width;
    f.height = row.height;
    f.trace = *row.trace;
    if (!detailed) return f;
    if ((f.pictures = kept_pictures(row.pictures_file))) return f;
    // Read again for the pictures only; without them the section shows none.
    if (not_a_file(row.file)) return f;
    const pipeline::Measurement read =
        pipeline::measure_silently(row.file.c_str(), {false, nullptr, pipeline::FrameJob::Until::loaded}, ws);
    // A frame changed since it was measured: its pictures would belong to another search.
    if (read.loaded && read.size.width == f.width && read.size.height == f.height) draw(f, ws);
    return f;
}

Findings findings_of(const ImageRow& row, bool detailed, pipeline::Workspace& ws) {
    Findings f;
    if (!run_loaded_image(row.status)) {
        f.why_not = "its run stopped before the search";
        return f;
    }
    // Traced where it was measured: read again only for its pictures.
    if (row.trace) return with_trace(row, detailed, ws);
    if (const auto why = not_a_file(row.file)) {
        f.why_not = *why;
        return f;
    }
    const pipeline::Measurement again =
        pipeline::measure_silently(row.file.c_str(), {false, nullptr, pipeline::FrameJob::Until::searched}, ws);
    if (!again.loaded) {
        f.why_not = again.failed_at != 0 ? "reading it again failed at statement " + std::to_string(again.failed_at) +
                                               ": " + again.failure
                                         : "reading it again failed: " + again.failure;
        return f;
    }
    f.width = again.size.width;
    f.height = again.size.height;
    f.trace = *again.trace;
    f.searched = true;
    f.searched_again = true;
    if (detailed) draw(f, ws);
    return f;
}

}  // namespace

Findings recompute_one(const ImageRow& row, bool detailed, pipeline::Workspace& ws) {
    Findings f = findings_of(row, detailed, ws);
    // Here, in the threads that gather the findings, rather than one by one
    // as the page is written.
    if (f.pictures) make_uris(*f.pictures);
    return f;
}

std::vector<Findings> recompute(const std::vector<ImageRow>& rows, const std::vector<bool>& detailed, unsigned jobs,
                                const std::function<bool()>& stop_requested, const SearchStore* store,
                                bool details_only) {
    std::vector<Findings> findings(rows.size());
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    const auto work = [&](bool asks) {
        try {
            analysis::set_fp_environment();
            // Its pictures' turn is prepared once for every image of the same size.
            auto ws = std::make_unique<pipeline::Workspace>();
            if (!ws->reserved()) throw std::bad_alloc();
            for (std::size_t i = next++; i < rows.size(); i = next++) {
                const ImageRow* row = &rows[i];
                ImageRow whole;
                if (row->stored && store != nullptr) {
                    whole = *row;
                    store->take(whole);
                    row = &whole;
                }
                Findings f = recompute_one(*row, detailed[i], *ws);
                f.disagreements = differences(*row, f);
                if (details_only && !detailed[i]) {
                    Findings kept;
                    kept.disagreements = std::move(f.disagreements);
                    f = std::move(kept);
                }
                findings[i] = std::move(f);
                if (asks && stop_requested && stop_requested()) throw RecomputeStopped();
            }
        } catch (...) {
            const std::lock_guard lock(failure_lock);
            if (!failure) failure = std::current_exception();
            next = rows.size();  // the others stop at their next image
        }
    };
    const unsigned threads = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(rows.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, false);
    work(true);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return findings;
}

}  // namespace anglerot::report
