#include "batch/pool/runner.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "batch/batch_error.hpp"
#include "batch/output/batch_report.hpp"
#include "batch/output/csv_output.hpp"
#include "batch/output/failure_reason.hpp"
#include "batch/pool/outcome.hpp"
#include "batch/pool/pool.hpp"
#include "batch/worker/pool_worker.hpp"
#include "batch/output/progress.hpp"
#include "batch/pool/scratch.hpp"
#include "batch/pool/signals.hpp"
#include "batch/wire/worker_result.hpp"
#include "frame/statements.hpp"
#include "report/angle_records.hpp"
#include "sys/calls.hpp"
#include "sys/process.hpp"

namespace anglerot::batch {
namespace {

// Whether the program's diagnostic is about rota.in in the frame's scratch
// folder (unit 27), its standard output (unit 6), which is the batch's pipe,
// or the writing out of both at its normal stop: with the program
// measuring, these are the batch's files, not the frame's.
bool about_the_batchs_files(const std::string& diagnostic) {
    const std::string_view locus = std::string_view(diagnostic).substr(0, diagnostic.find(" | "));
    const frame::Statement& stop = frame::statement::normal_stop;
    return locus == "At line " + std::to_string(stop.number) + " of file " + stop.source ||
           (locus.starts_with("At line ") && (locus.ends_with("(Unit 27 \"rota.in\")") || locus.ends_with("(Unit 6)")));
}

// Whether the program stopped on opening or closing rota.in, which the
// frame's scratch folder, the batch's storage, refused: a second run may
// get past it, as none gets past a frame's own fault.
bool refused_by_the_scratch_folder(const std::string& diagnostic) {
    const std::string_view locus = std::string_view(diagnostic).substr(0, diagnostic.find(" | "));
    const auto at = [&](const frame::Statement& s) {
        return locus == "At line " + std::to_string(s.number) + " of file " + s.source;
    };
    return at(frame::statement::open_result) || at(frame::statement::close_result);
}

}  // namespace

struct Runner::Job {
    std::size_t index = 0;
    std::string directory;  // name within the scratch area
    Child child;  // with the pool, its pid is the worker's
    PoolWorker* worker = nullptr;  // the pool's worker on the frame, until it is done
    bool ended = false;
    int wait_status = 0;
    OutputScanner output;
    DiagnosticCollector diagnostic;
    std::optional<anglerot::report::AngleRecords> angles;  // with --report only
    Fingerprint measured;  // of the bytes the program was given
    std::optional<WorkerResult> said;  // a pool worker's result, once the frame has ended normally
    // With the program measuring, a worker assesses its frame afterwards:
    // the child is then that worker, and this the program's own status.
    bool assessing = false;
    int program_status = 0;
    bool second_run = false;  // its first was refused by the scratch folder
};

Runner::Runner(const ChildContext& context, unsigned jobs, ScratchArea& scratch, CsvOutput& output,
               SignalWatch& signals, Progress& progress)
    : context_(context), jobs_(jobs), scratch_(scratch), output_(output), signals_(signals), progress_(progress) {
    if (!context.run_program) pool_ = std::make_unique<Pool>(context, jobs);
}

Runner::~Runner() {
    // The workers first: none may still write into a directory going away.
    pool_.reset();
    for (auto& job : running_) {
        if (!job->ended && !job->worker) kill_and_reap(job->child.pid);
        if (job->child.out_fd >= 0) sys::close(job->child.out_fd);
        if (job->child.err_fd >= 0) sys::close(job->child.err_fd);
        if (!job->directory.empty()) scratch_.discard(job->directory);
    }
}

void Runner::start(std::size_t index, const std::string& target, bool second_run) {
    auto job = std::make_unique<Job>();
    job->index = index;
    job->second_run = second_run;
    if (report_rows_ != nullptr) job->output.pass_records_to(&job->angles.emplace());
    // The program may open its input for writing, so it gets a copy; the
    // worker reads the frame itself, read-only, and fingerprints what it read.
    job->directory = context_.run_program ? scratch_.prepare_copy(target, job->measured) : scratch_.prepare(target);
    try {
        const std::string directory = scratch_.path() + "/" + job->directory;
        if (pool_)
            job->worker = &pool_->send_frame(directory, job->child);
        else
            job->child = start_child(context_, directory);
    } catch (...) {
        scratch_.discard(job->directory);
        throw;
    }
    running_.push_back(std::move(job));
}

void Runner::stop_all() {
    for (auto& job : running_)
        if (!job->ended) sys::kill(job->child.pid, SIGKILL);
}

void Runner::reap() {
    for (auto& job : running_) {
        if (job->ended) continue;
        int status = 0;
        const pid_t got = sys::waitpid(job->child.pid, &status, WNOHANG);
        // Its end would never be known: nothing else wakes the batch for it.
        if (got < 0) throw BatchError(system_message("cannot learn how a worker ended", errno));
        if (got != job->child.pid) continue;
        if (job->worker) {
            // What it said before it died counts: the identity of what it
            // read, or even its frame's result.
            PoolWorker& worker = *job->worker;
            hear_worker(*job);
            pool_->forget(worker);
            job->worker = nullptr;
            if (job->ended) continue;
        }
        job->ended = true;
        job->wait_status = status;
    }
    if (pool_) pool_->reap_idle();
}

void Runner::hear_worker(Job& job) {
    FrameNews news = pool_->read(*job.worker);
    if (news.identity) job.measured = news.identity->bytes;
    if (news.broken) sys::kill(job.child.pid, SIGKILL);  // its death gives the row
    if (!news.result) return;
    job.said = std::move(news.result);
    job.worker = nullptr;
    job.ended = true;
    job.wait_status = 0;
}

void Runner::read_from(Job& job, int& fd, bool is_error) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN) return;
        // The frame's output lost on the way is the batch's failure, not a row.
        if (n < 0 && errno != EPIPE && errno != ECONNRESET)
            throw BatchError(system_message("cannot read a worker's output", errno));
        if (n <= 0) {  // end of output (or a broken pipe, which ends it too)
            sys::close(fd);
            fd = -1;
            return;
        }
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        if (is_error)
            job.diagnostic.feed(bytes);
        else
            job.output.feed(bytes);
        if (static_cast<std::size_t>(n) < sizeof buffer) return;
    }
}

bool Runner::run_again(const Job& job) const {
    if (pool_ || job.second_run || job.assessing || signals_.stop_signal() != 0) return false;
    return row_status(job.wait_status).status == result::Status::runtime_error &&
           refused_by_the_scratch_folder(job.diagnostic.joined());
}

bool Runner::start_assessment(Job& job) {
    if (!context_.run_program || job.assessing || !WIFEXITED(job.wait_status) || WEXITSTATUS(job.wait_status) != 0 ||
        signals_.stop_signal() != 0 || scratch_.has_assessment(job.directory))
        return false;
    job.program_status = job.wait_status;
    job.child.pid = start_assessor(context_, scratch_.path() + "/" + job.directory);
    job.assessing = true;
    job.ended = false;
    return true;
}

FrameResult Runner::row_of(Job& job) {
    job.output.finish();
    FrameResult row;
    row.file = (*images_)[job.index];
    row.status = row_status(job.wait_status);
    row.diagnostic = job.diagnostic.joined();
    if (pool_ && !job.said && row.status == result::RowStatus::exited(status_message_refused))
        throw BatchError("a worker could not hand over the result of " + row.file + ": " + row.diagnostic);
    if (!pool_ && row.status.status == result::Status::runtime_error && about_the_batchs_files(row.diagnostic))
        throw BatchError("the program could not hand over the result of " + row.file + ": " + row.diagnostic);
    if (job.said) {
        // The pool's worker measured it: the row is what it said.
        row.angle = job.said->row.angle;
        row.trials = job.said->row.trials;
        row.column = job.said->row.column;
    } else {
        // The program's output, or what a worker printed before it failed.
        if (!pool_) row.angle = angle_text(scratch_.read_result(job.directory));
        row.trials = job.output.trials();
        row.column = job.output.column();
    }
    row.identity = {canonical_ != nullptr ? (*canonical_)[job.index] : row.file, job.measured,
                    std::string("anglerot ") + ANGLEROT_VERSION};
    row.reason = failure_reason(row.file, row.status, row.diagnostic);
    // Only a measured angle is assessed; with the program measuring, by a
    // worker of its own that left its result beside rota.in.
    if (row.status.measured() && !pool_) job.said = decode_worker_result(scratch_.read_assessment(job.directory));
    if (row.status.measured() && job.said && job.said->assessed) row.trust = job.said->row.trust;
    return row;
}

void Runner::finish(Job& job) {
    // A child killed while the batch stops was not measured (nor assessed): no
    // row, it is measured again by the next run.
    const bool interrupted = signals_.stop_signal() != 0 && WIFSIGNALED(job.wait_status);
    if (job.assessing) job.wait_status = job.program_status;
    FrameResult row;
    std::string pictures;
    if (!interrupted) {
        row = row_of(job);
        if (job.said && job.said->trace && report_rows_ != nullptr) pictures = scratch_.keep_pictures(job.directory);
    }
    scratch_.discard(job.directory);
    job.directory.clear();
    if (interrupted) return;
    // The progress line and the rows share the terminal: the row gets a line
    // of its own, the progress line is drawn again below it.
    if (output_.to_terminal()) progress_.clear();
    output_.write_row(row);
    if (report_rows_ != nullptr) {
        anglerot::report::ImageRow& r = (*report_rows_)[job.index];
        r = report_row(row);
        r.has_records = true;
        r.printed_angles = job.angles->take();
        if (row.status.measured() && job.said && job.said->trace) {
            r.trace = std::move(*job.said->trace);
            r.width = job.said->width;
            r.height = job.said->height;
            r.pictures_file = std::move(pictures);
        }
        if (searches_ != nullptr) searches_->put(r);
    }
    ++summary_.measured;
    if (!row.status.measured()) ++summary_.failed;
}

// One poll over the signal descriptor (first) and every open output pipe.
// Returns false when interrupted before anything was ready.
bool Runner::wait(std::vector<pollfd>& fds, std::vector<std::pair<Job*, Source>>& owners) {
    fds.assign(1, pollfd{signals_.fd(), POLLIN, 0});
    owners.assign(1, {nullptr, Source::output});
    for (auto& job : running_) {
        if (job->child.out_fd >= 0) {
            fds.push_back({job->child.out_fd, POLLIN, 0});
            owners.emplace_back(job.get(), Source::output);
        }
        if (job->child.err_fd >= 0) {
            fds.push_back({job->child.err_fd, POLLIN, 0});
            owners.emplace_back(job.get(), Source::error);
        }
        if (job->worker && !job->worker->hung_up) {
            fds.push_back({job->worker->control, POLLIN, 0});
            owners.emplace_back(job.get(), Source::worker);
        }
    }
    if (sys::poll(fds.data(), fds.size(), progress_.wait_ms()) < 0) {
        if (errno == EINTR) return false;
        throw BatchError(system_message("cannot wait for the children", errno));
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        Job& job = *owners[i].first;
        if (owners[i].second == Source::worker) {
            if (job.worker) hear_worker(job);
            continue;
        }
        const bool is_error = owners[i].second == Source::error;
        read_from(job, is_error ? job.child.err_fd : job.child.out_fd, is_error);
    }
    return true;
}

void Runner::follow_signals(bool signal_ready) {
    const bool was_stopping = signals_.stop_signal() != 0;
    if (signal_ready && signals_.drain()) reap();
    if (!was_stopping && signals_.stop_signal() != 0) stop_all();

    // A death by signal may be the stop signal itself reaching the child
    // through the terminal's process group; that signal is already pending
    // for the batch by then, so look once more before deciding.
    const bool any_signaled = std::any_of(running_.begin(), running_.end(), [](const auto& j) {
        return j->ended && j->child.out_fd < 0 && j->child.err_fd < 0 && WIFSIGNALED(j->wait_status);
    });
    if (any_signaled && signals_.stop_signal() == 0) {
        if (signals_.drain()) reap();
        if (signals_.stop_signal() != 0) stop_all();
    }
}

void Runner::finish_ended() {
    std::vector<std::size_t> again;
    for (auto it = running_.begin(); it != running_.end();) {
        Job& job = **it;
        if (job.ended && job.child.out_fd < 0 && job.child.err_fd < 0 && !start_assessment(job)) {
            if (run_again(job)) {
                // From a fresh copy: nothing of the refused run is kept.
                again.push_back(job.index);
                scratch_.discard(job.directory);
                job.directory.clear();
            } else {
                finish(job);
            }
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t index : again) start(index, (*targets_)[index], true);
}

RunSummary Runner::run(const std::vector<std::string>& images, const std::vector<std::string>& targets) {
    images_ = &images;
    targets_ = &targets;
    if (report_rows_ != nullptr) report_rows_->resize(images.size());
    summary_ = {};
    std::size_t next = 0;
    std::vector<pollfd> fds;
    std::vector<std::pair<Job*, Source>> owners;
    progress_.update(0, 0, true);
    for (;;) {
        while (signals_.stop_signal() == 0 && next < images.size() && running_.size() < jobs_) {
            start(next, targets[next]);
            ++next;
        }
        if (running_.empty()) break;
        if (!wait(fds, owners)) continue;
        follow_signals(fds[0].revents != 0);
        finish_ended();
        progress_.update(summary_.measured, summary_.failed);
    }
    summary_.stop_signal = signals_.stop_signal();
    return summary_;
}

}  // namespace anglerot::batch
