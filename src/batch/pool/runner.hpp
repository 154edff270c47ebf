#pragma once
// The batch's one loop: keeps up to `jobs` frames being measured (by the
// pool's workers, or by the program with --run-program), follows their
// output, the workers' messages and the signals through one poll(), and
// writes each row the moment its image is done.
#include <poll.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/pool/child.hpp"
#include "report/image_row.hpp"
#include "report/search_store.hpp"

namespace anglerot::batch {

class CsvOutput;
class Pool;
class Progress;
class ScratchArea;
class SignalWatch;

struct RunSummary {
    std::size_t measured = 0;
    std::size_t failed = 0;  // rows whose status was not 0
    int stop_signal = 0;     // the signal that stopped the batch, 0 when it ran to the end
};

class Runner {
  public:
    Runner(const ChildContext& context, unsigned jobs, ScratchArea& scratch, CsvOutput& output,
           SignalWatch& signals, Progress& progress);
    // Frames still being measured (after a failure): their workers or
    // programs are killed and reaped, their directories removed.
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // `images` as given, `targets` the absolute paths the links point to.
    // Throws BatchError when the batch cannot go on.
    RunSummary run(const std::vector<std::string>& images, const std::vector<std::string>& targets);
    // For --report (and --watch, which takes the rows' statuses from it):
    // each row measured, with the angle texts its run printed and, where a
    // worker traced it, its search, size and pictures file, at its image's
    // place in `rows` (resized to the images by run()). With a `store`, the
    // printed angles and the search wait there instead of in the row.
    void keep_for_report(std::vector<anglerot::report::ImageRow>* rows, anglerot::report::SearchStore* store = nullptr) {
        report_rows_ = rows;
        searches_ = store;
    }
    // Each image's canonical path, side by side with `images`, for its row.
    void set_identities(const std::vector<std::string>* canonical) { canonical_ = canonical; }

  private:
    struct Job;
    void start(std::size_t index, const std::string& target, bool second_run = false);
    void stop_all();
    void reap();
    void read_from(Job& job, int& fd, bool is_error);
    // What the job's worker of the pool has said about its frame.
    void hear_worker(Job& job);
    // The loop's three steps: wait for output or a signal (reading what
    // came), act on the signals, and finish the jobs that ended.
    enum class Source { output, error, worker };
    bool wait(std::vector<pollfd>& fds, std::vector<std::pair<Job*, Source>>& owners);
    void follow_signals(bool signal_ready);
    void finish_ended();
    // Starts the worker that assesses what the program measured, when it is
    // due; false when the job is done.
    bool start_assessment(Job& job);
    // With the program measuring, whether an ended job is run once more
    // instead of giving its row: its first run was refused by the batch's
    // own storage, not by its frame.
    bool run_again(const Job& job) const;
    // The row of a job that has ended. Throws BatchError when the frame's
    // result was lost on its way to the batch.
    result::FrameResult row_of(Job& job);
    void finish(Job& job);

    const ChildContext& context_;
    unsigned jobs_;
    ScratchArea& scratch_;
    CsvOutput& output_;
    SignalWatch& signals_;
    Progress& progress_;
    const std::vector<std::string>* images_ = nullptr;
    const std::vector<std::string>* targets_ = nullptr;
    std::vector<std::unique_ptr<Job>> running_;
    // The workers, unless the program itself measures.
    std::unique_ptr<Pool> pool_;
    RunSummary summary_;
    std::vector<anglerot::report::ImageRow>* report_rows_ = nullptr;
    anglerot::report::SearchStore* searches_ = nullptr;
    const std::vector<std::string>* canonical_ = nullptr;
};

}  // namespace anglerot::batch
