/*
 * Watches one folder in a poll loop that alternates between measuring rounds, report pages and
 * waiting for signals or new names. Completed names from inotify are checked and queued, then the
 * next pass plans and measures them as one round. Rounds share maps of the known paths, of which
 * identities failed and of the rows kept for the page. A round blocks the loop, and events
 * arriving meanwhile wait in the inotify descriptor. A stop signal or the loss of the folder leads
 * to one closing sequence that completes the CSV before the last page.
 */
#include "batch/driver/watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "batch/batch_error.hpp"
#include "batch/driver/round.hpp"
#include "batch/output/batch_report.hpp"
#include "batch/pool/child.hpp"
#include "batch/output/csv_output.hpp"
#include "batch/plan/fingerprint.hpp"
#include "batch/plan/frame_plan.hpp"
#include "batch/plan/frame_rule.hpp"
#include "batch/plan/input_list.hpp"
#include "batch/plan/options.hpp"
#include "batch/output/progress.hpp"
#include "batch/pool/runner.hpp"
#include "batch/pool/scratch.hpp"
#include "batch/pool/scratch_names.hpp"
#include "batch/pool/signals.hpp"
#include "sys/calls.hpp"
#include "sys/descriptor.hpp"
#include "sys/folders.hpp"

namespace anglerot::batch {
namespace {

// Owns the inotify descriptor. The constructor closes it itself when the watch cannot be added,
// because a constructor that throws gets no destructor call.
class Inotify {
  public:
    explicit Inotify(const std::string& dir) {
        fd_ = sys::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) throw BatchError(system_message("cannot watch " + dir, errno));
        if (sys::inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR | IN_DELETE_SELF |
                                                         IN_MOVE_SELF) < 0) {
            // Saved first, since close may overwrite errno.
            const int err = errno;
            sys::close(fd_);
            throw BatchError(system_message("cannot watch " + dir, err));
        }
    }
    ~Inotify() { sys::close(fd_); }
    Inotify(const Inotify&) = delete;
    Inotify& operator=(const Inotify&) = delete;
    int fd() const { return fd_; }

    // The names completed since the last call; `gone` when the folder left.
    std::vector<std::string> read_names(bool& gone) {
        std::vector<std::string> names;
        // Aligned because the bytes are read in place as inotify_event structures.
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t n = sys::read(fd_, buffer, sizeof buffer);
            // The descriptor is non-blocking, so an emptied queue ends the loop with an error
            // return instead of waiting.
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // `gone` is only ever set here, so a caller's true survives later calls.
                // IN_IGNORED tells that the kernel has dropped the watch.
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) gone = true;
                if (event->len > 0 && (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))) names.emplace_back(event->name);
                // Events vary in length: the 16-byte header is followed by `len` bytes of name
                // with its zero padding, so an event with len 16 moves `at` by 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

  private:
    int fd_ = -1;
};


class Watch {
  public:
    explicit Watch(const WatchSetup& setup) : s_(setup), dir_(*setup.options.watch) {
        // The store exists only when a page is wanted; elsewhere an empty searches_ becomes a null
        // pointer.
        if (s_.options.report) searches_.emplace(s_.scratch.path() + "/" + searches_file_name);
    }
    int run();

  private:
    std::string path_of(const std::string& name) const {
        return !dir_.empty() && dir_.back() == '/' ? dir_ + name : dir_ + "/" + name;
    }
    void measure(std::vector<std::string> pending);
    void write_report(const std::function<bool()>& stop);
    void say_skipped(const Skipped& skipped);
    // Queues the frames the folder's new names give.
    void take_names(Inotify& inotify, int dir_fd, std::vector<std::string>& pending, std::set<std::string>& queued,
                    bool& gone);
    int end(bool gone);

    // A reference: the setup has to outlive the watch.
    const WatchSetup& s_;
    std::string dir_;
    std::map<std::string, std::string> known_;  // path -> identity, in name order
    std::map<std::string, bool> failed_;        // identity -> its row failed
    // path -> row, for the report; their searches wait in the store.
    std::map<std::string, anglerot::report::ImageRow> measured_;
    std::optional<anglerot::report::SearchStore> searches_;
    std::size_t already_ = 0;
    // A row has been measured that no finished page shows yet.
    bool report_due_ = false;
};

// Runs one round. `pending` and `canonical` are matched by index after the duplicates are dropped,
// and so are plan.images, plan.canonical and the rows that come back.
void Watch::measure(std::vector<std::string> pending) {
    std::vector<std::string> canonical;
    drop_same_frames(pending, canonical, s_.cwd);
    const FramePlan plan = plan_frames(pending, canonical, s_.output, s_.options.retry_failed, s_.cwd);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        known_.insert_or_assign(pending[i], canonical[i]);
        // A row already in the output settles the status for now; if the plan measures the frame
        // again, the new result replaces it below.
        if (const FrameResult* row = s_.output.row_for(canonical[i])) failed_[canonical[i]] = !row->status.measured();
    }
    already_ += plan.already;
    s_.progress.begin_round(plan.images.size(), already_);
    if (plan.images.empty()) return;
    std::vector<anglerot::report::ImageRow> rows;
    // Rows come back through the report's form in any case: they tell the status.
    measure_planned(s_, plan, &rows, searches_ ? &*searches_ : nullptr);
    for (std::size_t i = 0; i < plan.images.size(); ++i) {
        if (rows[i].file.empty()) continue;  // stopped before its end
        failed_[plan.canonical[i]] = !rows[i].status.measured();
        // Without a page to draw, a row is in the CSV and nowhere else.
        if (!s_.options.report) continue;
        // The row is moved away here, so its status has to be read before.
        measured_.insert_or_assign(plan.images[i], std::move(rows[i]));
        report_due_ = true;
    }
    s_.progress.begin_round(0, already_);  // the round's counts join the total
}

void Watch::say_skipped(const Skipped& skipped) {
    const std::vector<std::string> lines = skipped.lines();
    if (lines.empty()) return;
    s_.progress.clear();
    for (const std::string& line : lines) s_.say(line);
}

// Gathers the known frames that have a row. If a.pgm was measured by this watch, b.pgm has only a
// CSV row and c.pgm has neither, `list` gets a and b while `images` and `rows` get a alone.
void Watch::write_report(const std::function<bool()>& stop) {
    std::vector<std::string> list;
    std::vector<std::string> canonical;
    std::vector<std::string> images;
    std::vector<anglerot::report::ImageRow> rows;
    for (const auto& [path, identity] : known_) {
        const auto now = measured_.find(path);
        if (now == measured_.end() && (!s_.options.output || s_.output.row_for(identity) == nullptr)) continue;
        list.push_back(path);
        canonical.push_back(identity);
        if (now != measured_.end()) {
            images.push_back(path);
            // Copied, not moved: later pages need the row again.
            rows.push_back(now->second);
        }
    }
    try {
        if (write_batch_report(*s_.options.report, list, canonical, images, rows,
                               s_.options.output ? &s_.output : nullptr, s_.options.jobs,
                               stop, searches_ ? &*searches_ : nullptr))
            report_due_ = false;
    } catch (const BatchError& error) {
        // The watch goes on: the rows matter more than the page.
        s_.progress.clear();
        s_.say(error.what());
    }
}

int Watch::run() {
    Inotify inotify(dir_);  // before the scan: nothing completed in between is missed
    std::vector<std::string> pending;
    {
        Skipped skipped;
        add_path(pending, dir_, false, &skipped);
        say_skipped(skipped);
    }
    // Held for the whole watch, so that new names are looked up relative to this folder.
    const int dir_fd = sys::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) throw BatchError(system_message("cannot watch " + dir_, errno));
    const sys::Descriptor dir_held(dir_fd);
    // The header once the folder is known to be watched: an error comes alone.
    s_.output.write_header_if_new();
    // Mirrors `pending`: a file closed twice before a round is queued once. Both are emptied
    // together, so a file written again later is queued anew.
    std::set<std::string> queued(pending.begin(), pending.end());
    // Far enough in the past that the first page is due as soon as there is a row for it.
    double last_report = -1e9;
    bool gone = false;
    for (;;) {
        if (!pending.empty() && s_.signals.stop_signal() == 0) {
            measure(std::move(pending));
            // A moved-from vector has no promised content; clear() makes it empty.
            pending.clear();
            queued.clear();
        }
        // Tested after the round, so that names read together with the folder's departure get
        // their turn first, and a signal caught during the round ends the loop.
        if (s_.signals.stop_signal() != 0 || gone) break;
        s_.progress.update(0, 0);
        int timeout = s_.progress.wait_ms();
        if (s_.options.report && report_due_) {
            const double wait = last_report + s_.options.report_interval - now_seconds();
            if (wait <= 0) {
                write_report([&] {
                    // The loop's poll does not run while the page is being written, so signals
                    // have to be drained here to be noticed.
                    s_.signals.drain();
                    return s_.signals.stop_signal() != 0;
                });
                // Set after a failed or abandoned page too, so the next try waits a full interval
                // instead of following at once.
                last_report = now_seconds();
                continue;
            }
            // Rounded up: 0.25 s gives 251 ms, and 0.0004 s gives 1 ms where 0 would make the loop
            // spin.
            const int wait_ms = static_cast<int>(wait * 1000) + 1;
            // A negative timeout means no limit, so it must not win the minimum.
            timeout = timeout < 0 ? wait_ms : std::min(timeout, wait_ms);
        }
        pollfd fds[2] = {{s_.signals.fd(), POLLIN, 0}, {inotify.fd(), POLLIN, 0}};
        // An interrupted poll is no error: the loop comes round and looks at the stop signal
        // again.
        if (sys::poll(fds, 2, timeout) < 0 && errno != EINTR)
            throw BatchError(system_message("cannot wait for frames", errno));
        if (fds[0].revents != 0) s_.signals.drain();
        if (fds[1].revents != 0) take_names(inotify, dir_fd, pending, queued, gone);
    }
    return end(gone);
}

void Watch::take_names(Inotify& inotify, int dir_fd, std::vector<std::string>& pending, std::set<std::string>& queued,
                       bool& gone) {
    Skipped skipped;
    for (const std::string& name : inotify.read_names(gone)) {
        const std::string path = path_of(name);
        const NotAFrame why = not_a_frame(dir_fd, name);
        if (why == NotAFrame::no) {
            if (queued.insert(path).second) pending.push_back(path);
        } else if (why != NotAFrame::hidden && why != NotAFrame::missing) {
            skipped.add(why, path);
        }
    }
    say_skipped(skipped);
}

// The rows in the order frames were first seen, the last report, the status.
int Watch::end(bool gone) {
    std::vector<std::string> order;
    // The map is walked by path, so the identities come in path order.
    for (const auto& [path, identity] : known_) order.push_back(identity);
    if (s_.output.to_terminal()) s_.progress.clear();
    s_.output.finish(order);
    // Syncing follows finish(), so that whatever finish() writes is covered too.
    s_.output.sync();
    s_.progress.finish(0, 0);
    if (s_.options.report && report_due_)
        write_report([&] {
            s_.signals.drain();
            // The first stop signal has usually ended the loop already, so it takes a second one
            // to give up the last page.
            return s_.signals.stop_count() > 1;
        });
    // Thrown only now, when the rows and the page are done.
    if (gone) throw BatchError("the watched folder " + dir_ + " was removed or moved away");
    s_.say("stopped watching " + dir_ + (s_.options.output ? "; the same command again goes on from its rows" : ""));
    // Each identity holds its latest result, so a frame that failed and was later measured does
    // not count as failed.
    for (const auto& [identity, failed] : failed_)
        if (failed) return 1;
    return 0;
}

}  // namespace

int watch_folder(const WatchSetup& setup) { return Watch(setup).run(); }

}  // namespace anglerot::batch
