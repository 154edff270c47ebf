// anglerot-batch: measures many images as anglerot does, one CSV row per image.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <optional>

#include "batch/batch_error.hpp"
#include "batch/driver/round.hpp"
#include "batch/output/batch_report.hpp"
#include "batch/pool/child.hpp"
#include "batch/output/csv_output.hpp"
#include "batch/output/csv_rewrite.hpp"
#include "batch/plan/fingerprint.hpp"
#include "batch/plan/frame_plan.hpp"
#include "batch/plan/input_list.hpp"
#include "batch/plan/options.hpp"
#include "batch/output/progress.hpp"
#include "batch/pool/runner.hpp"
#include "batch/pool/scratch_names.hpp"
#include "batch/pool/scratch.hpp"
#include "batch/pool/signals.hpp"
#include "batch/driver/watch.hpp"
#include "sys/calls.hpp"
#include "sys/folders.hpp"

namespace {

namespace sys = anglerot::sys;

using namespace anglerot::batch;

void say(const std::string& text) {
    const std::string line = "anglerot-batch: " + text + "\n";
    ssize_t ignored = sys::write(2, line.data(), line.size());
    (void)ignored;
}

// Descriptors 0 to 2 are opened on /dev/null when the batch is started
// without them, so that no pipe or file of its own can take their numbers.
// Returns whether standard output was closed.
bool fill_standard_descriptors() {
    bool stdout_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (sys::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (fd == 1) stdout_closed = true;
        const int opened = sys::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) sys::close(opened);
    }
    return stdout_closed;
}

std::string current_directory() {
    std::string buffer(PATH_MAX, '\0');
    if (sys::getcwd(buffer.data(), buffer.size()) == nullptr)
        throw BatchError(system_message("cannot tell the current directory", errno));
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::string absolute(const std::string& path, const std::string& cwd) {
    if (!path.empty() && path.front() == '/') return path;
    return cwd == "/" ? "/" + path : cwd + "/" + path;
}

std::string program_beside_this_one() {
    std::string self(PATH_MAX, '\0');
    const ssize_t n = sys::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) throw BatchError(system_message("cannot find this program's own folder", errno));
    self.resize(static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + "anglerot";
}

void check_program(const std::string& program) {
    struct stat st {};
    if (sys::stat(program.c_str(), &st) != 0) throw BatchError(system_message("cannot run " + program, errno));
    if (!S_ISREG(st.st_mode) || sys::access(program.c_str(), X_OK) != 0)
        throw BatchError(system_message("cannot run " + program, S_ISREG(st.st_mode) ? errno : EACCES));
}

void check_watched_folder(const std::string& dir) {
    struct stat st {};
    if (sys::stat(dir.c_str(), &st) != 0) throw BatchError(system_message("cannot watch " + dir, errno));
    if (!S_ISDIR(st.st_mode)) throw BatchError(system_message("cannot watch " + dir, ENOTDIR));
}

// An empty list is a mistake (a wrong folder, a list not yet written), not a
// batch that measured everything; an empty shard of a list is not.
std::string nothing_to_measure(const Options& options) {
    if (options.from)
        return "nothing to measure: the list " + (*options.from == "-" ? std::string("on standard input") : *options.from) +
               " names no frame";
    if (options.paths.size() == 1) return "nothing to measure: " + options.paths[0] + " holds no frame";
    return "nothing to measure: the folders given hold no frame";
}

// The list with each frame once, however its path was spelled; `canonical`
// gets the frames' identities side by side.
std::vector<std::string> input_list(const Options& options, const std::string& cwd, std::vector<std::string>& canonical) {
    std::vector<std::string> list;
    Skipped skipped;
    if (options.from) {
        const bool from_stdin = *options.from == "-";
        const int fd = from_stdin ? 0 : sys::open(options.from->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw BatchError(system_message("cannot read the list " + *options.from, errno));
        std::vector<std::string> named;
        try {
            named = read_list(fd, options.null_separated ? '\0' : '\n',
                              from_stdin ? "on standard input" : *options.from);
        } catch (...) {
            if (!from_stdin) sys::close(fd);
            throw;
        }
        if (!from_stdin) sys::close(fd);
        for (const std::string& path : named) add_path(list, path, options.recursive, &skipped);
    } else {
        for (const std::string& path : options.paths) add_path(list, path, options.recursive, &skipped);
    }
    // A folder of frames that gives no row must not pass in silence.
    for (const std::string& line : skipped.lines()) say(line);
    if (list.empty()) throw BatchError(nothing_to_measure(options));
    drop_duplicates(list);
    drop_same_frames(list, canonical, cwd);
    if (options.shard_n > 1) {
        list = shard_of(list, options.shard_k, options.shard_n);
        canonical = shard_of(canonical, options.shard_k, options.shard_n);
    }
    return list;
}

// A CSV that this run created is not left behind empty when the run fails
// before its header is written.
struct NewCsvGuard {
    std::string path;
    bool armed = false;
    ~NewCsvGuard() {
        struct stat st {};
        if (armed && sys::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            sys::unlink(path.c_str());
    }
};

ChildContext child_context(const Options& options, const std::string& cwd) {
    ChildContext context;
    context.run_program = options.run_program;
    context.pictures = options.report.has_value();
    if (options.run_program) {
        context.program = absolute(options.program ? *options.program : program_beside_this_one(), cwd);
        check_program(context.program);
    }
    return context;
}

void open_output(const Options& options, std::optional<CsvOutput>& output) {
    if (options.output)
        output.emplace(*options.output);
    else
        output.emplace();
    if (output->cut_torn_record())
        say("cut the torn last row of " + *options.output + "; its image is measured again");
}

int stopped(const Options& options, std::size_t left, std::size_t total, int signal) {
    if (options.output)
        say("stopped with " + std::to_string(left) + " of " + std::to_string(total) +
            " images left; the same command again measures only those");
    else
        say("stopped with " + std::to_string(left) + " of " + std::to_string(total) +
            " images left; with --output FILE, the same command again would measure only those");
    return 128 + signal;
}

// Everything a run over a list shares with a watch.
struct Session {
    const Options& options;
    ChildContext& context;
    CsvOutput& output;
    SignalWatch& signals;
    std::optional<Progress>& progress;
    const std::string& cwd;
};

int measure_list(Session s, const std::vector<std::string>& list, const std::vector<std::string>& canonical) {
    const Options& options = s.options;
    // Rows already in the file count for the exit status as if measured now.
    const FramePlan plan = plan_frames(list, canonical, s.output, options.retry_failed, s.cwd);
    const std::vector<std::string>& images = plan.images;
    const std::string root = absolute(temporary_root(), s.cwd);
    remove_abandoned(root);
    ScratchArea scratch(root);
    s.output.write_header_if_new();
    s.progress.emplace(2, images.size(), plan.already);
    std::vector<anglerot::report::ImageRow> measured;
    std::optional<anglerot::report::SearchStore> searches;
    if (options.report) searches.emplace(scratch.path() + "/" + searches_file_name);
    const RunSummary summary = measure_planned({options, s.context, s.output, s.signals, scratch, *s.progress}, plan,
                                               options.report ? &measured : nullptr,
                                               searches ? &*searches : nullptr);
    // Input order, whether the batch ran to its end or was stopped.
    if (s.output.to_terminal()) s.progress->clear();
    s.output.finish(canonical);
    s.output.sync();
    s.progress->finish(summary.measured, summary.failed);
    if (summary.stop_signal != 0) return stopped(options, images.size() - summary.measured, list.size(), summary.stop_signal);
    // Ctrl-C or SIGTERM while the report is made: no page, the rows kept.
    const auto stop_requested = [&] {
        s.signals.drain();
        return s.signals.stop_signal() != 0;
    };
    if (options.report && !write_batch_report(*options.report, list, canonical, images, measured,
                                              options.output ? &s.output : nullptr,
                                              options.jobs, stop_requested, &*searches))
        return 128 + s.signals.stop_signal();
    return plan.failed_before || summary.failed > 0 ? 1 : 0;
}

int watch(Session s) {
    // Absolute, as the children start elsewhere.
    const std::string root = absolute(temporary_root(), s.cwd);
    remove_abandoned(root);
    ScratchArea scratch(root);
    s.progress.emplace(2, 0);
    return watch_folder({{s.options, s.context, s.output, s.signals, scratch, *s.progress}, s.cwd, say});
}

int run_batch(const Options& options, bool stdout_closed, std::optional<Progress>& progress) {
    const std::string cwd = current_directory();
    ChildContext context = child_context(options, cwd);
    // Every output is known to be writable before the first frame is measured.
    if (!options.output && stdout_closed) throw BatchError("standard output is closed; give --output FILE");
    if (options.report) check_folder_writable(*options.report, "the report");
    // Before the CSV is opened, which makes it: a batch with nothing to measure leaves no file.
    std::vector<std::string> canonical;
    std::vector<std::string> list;
    if (!options.watch) list = input_list(options, cwd, canonical);
    if (options.watch) check_watched_folder(*options.watch);
    NewCsvGuard guard;
    struct stat existing {};
    if (options.output && sys::lstat(options.output->c_str(), &existing) != 0 && errno == ENOENT) {
        guard.path = *options.output;
        guard.armed = true;
    }
    std::optional<CsvOutput> output;
    open_output(options, output);

    SignalWatch signals;
    context.signals = signals.inherited();
    context.null_fd = sys::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (context.null_fd < 0) throw BatchError(system_message("cannot open /dev/null", errno));
    const Session session{options, context, *output, signals, progress, cwd};
    const int status = options.watch ? watch(session) : measure_list(session, list, canonical);
    sys::close(context.null_fd);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const bool stdout_closed = fill_standard_descriptors();
    Options options;
    const ParseOutcome parsed = parse_options(argc, argv, options);
    if (parsed.kind == ParseOutcome::Kind::usage_error) {
        say(parsed.text + " (see --help)");
        return exit_usage;
    }
    if (parsed.kind == ParseOutcome::Kind::done) {
        const ssize_t n = sys::write(1, parsed.text.data(), parsed.text.size());
        return n == static_cast<ssize_t>(parsed.text.size()) ? 0 : 2;
    }
    std::optional<Progress> progress;
    try {
        return run_batch(options, stdout_closed, progress);
    } catch (const BatchError& error) {
        if (progress) progress->clear();
        say(error.what());
    } catch (const std::bad_alloc&) {
        if (progress) progress->clear();
        say("out of memory");
    }
    return 2;
}
