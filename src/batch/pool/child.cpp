/*
 * Forks one child per frame and prepares it before it measures: its end tied to the batch's,
 * standard streams, working directory. start_child makes three pipes, for output, errors and a
 * report of a failed start, and waits on the last until the child has sent an errno or closed its
 * end. start_assessor makes no pipes, so a failed setup there shows in the exit status alone. Both
 * return a pid that the caller has to reap.
 */
#include "batch/pool/child.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "batch/batch_error.hpp"
#include "batch/worker/worker.hpp"
#include "result/status.hpp"
#include "sys/calls.hpp"
#include "sys/exit.hpp"
#include "sys/folders.hpp"
#include "sys/process.hpp"

extern char** environ;

namespace anglerot::batch {
namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe make_pipe() {
    int fds[2];
    // Close-on-exec keeps the pipe's own numbers out of the program; the copies that dup2 puts on
    // 0, 1 and 2 don't carry the flag and survive the exec.
    if (sys::pipe2(fds, O_CLOEXEC) != 0) throw BatchError(system_message("cannot make a pipe", errno));
    return {fds[0], fds[1]};
}

void close_all(Pipe& p) {
    if (p.read >= 0) sys::close(p.read);
    if (p.write >= 0) sys::close(p.write);
    p = {};
}

// Between fork and exec: only async-signal-safe calls, but for the worker's
// own measuring (the batch runs one thread, so nothing is held).
[[noreturn]] void exec_program(const ChildContext& context, int report, char* const argv[]) {
    // Whatever the batch itself inherited without close-on-exec stays out of
    // the program; the report pipe lives until the exec.
    sys::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // Ignored signals and the blocked mask pass through exec, so the program would run with the
    // batch's settings unless the inherited ones are put back first.
    sys::sigaction(SIGPIPE, &context.signals.pipe_action, nullptr);
    sys::sigaction(SIGXFSZ, &context.signals.file_size_action, nullptr);
    sys::sigprocmask(SIG_SETMASK, &context.signals.mask, nullptr);
    sys::execve(argv[0], argv, environ);
    const int failure = errno;
    // Every other descriptor is close-on-exec; report the error to the batch.
    ssize_t ignored = sys::write(report, &failure, sizeof failure);
    (void)ignored;
    sys::leave(result::status_not_started);
}

[[noreturn]] void report_failure(int report, int failure) {
    ssize_t ignored = sys::write(report, &failure, sizeof failure);
    (void)ignored;
    sys::leave(result::status_not_started);
}

[[noreturn]] void become_worker(const ChildContext& context, const char* directory, pid_t parent, int out, int err,
                                int report, char* const argv[]) {
    int failure = 0;
    if (sys::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failure = errno;
    if (sys::getppid() != parent) sys::leave(result::status_not_started);  // the batch died before the request took hold
    if (failure == 0 && (sys::dup2(context.null_fd, 0) < 0 || sys::dup2(out, 1) < 0 || sys::dup2(err, 2) < 0)) failure = errno;
    if (failure == 0 && sys::chdir(directory) != 0) failure = errno;
    if (failure != 0) report_failure(report, failure);
    // Returning from this call leads straight to the exec, so a frame measured here has to end the
    // process inside it.
    measure_decoded_frame(context.signals, context.pictures);
    exec_program(context, report, argv);
}

}  // namespace

Child start_child(const ChildContext& context, const std::string& directory) {
    Pipe out = make_pipe();
    Pipe err;
    Pipe report;
    try {
        err = make_pipe();
        report = make_pipe();
    } catch (...) {
        close_all(out);
        close_all(err);
        throw;
    }
    // A writable copy, since argv takes char*, made before the fork so that the child need not
    // allocate it.
    std::string program = context.program;
    char* argv[] = {program.data(), nullptr};
    const pid_t parent = sys::getpid();
    const pid_t pid = sys::fork();
    if (pid == 0) become_worker(context, directory.c_str(), parent, out.write, err.write, report.write, argv);
    const int fork_error = errno;
    // As long as the batch held a write end, the read of the report below would block for good and
    // the output pipes would never end.
    sys::close(out.write);
    sys::close(err.write);
    sys::close(report.write);
    out.write = err.write = report.write = -1;
    if (pid < 0) {
        close_all(out);
        close_all(err);
        close_all(report);
        throw BatchError(system_message(context.run_program ? "cannot start " + context.program : std::string("cannot start a worker"), fork_error));
    }
    // The report pipe closes once the worker measures or the program has
    // started; anything read from it is the errno of a child that could not.
    int failure = 0;
    // Blocks until the child writes or the last write end closes: 0 bytes means it got started, an
    // int is the reason it did not.
    const ssize_t n = sys::read(report.read, &failure, sizeof failure);
    close_all(report);
    if (n > 0) {
        int status = 0;
        sys::waitpid(pid, &status, 0);
        close_all(out);
        close_all(err);
        throw BatchError(system_message("cannot run " + context.program, failure));
    }
    // Changes the batch's ends alone; the child's writes still block when a pipe is full.
    sys::fcntl(out.read, F_SETFL, O_NONBLOCK);
    sys::fcntl(err.read, F_SETFL, O_NONBLOCK);
    return {pid, out.read, err.read};
}

pid_t start_assessor(const ChildContext& context, const std::string& directory) {
    const pid_t parent = sys::getpid();
    const pid_t pid = sys::fork();
    if (pid == 0) {
        if (sys::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || sys::getppid() != parent) sys::leave(result::status_not_started);
        if (sys::dup2(context.null_fd, 0) < 0 || sys::dup2(context.null_fd, 1) < 0 || sys::dup2(context.null_fd, 2) < 0 ||
            sys::chdir(directory.c_str()) != 0)
            sys::leave(result::status_not_started);
        // No exec follows that would drop marked descriptors, so they are closed outright, after
        // /dev/null has been copied to 0, 1 and 2.
        sys::close_range(3, ~0U, 0);
        sys::sigprocmask(SIG_SETMASK, &context.signals.mask, nullptr);
        assess_measured_frame(context.pictures);
    }
    if (pid < 0) throw BatchError(system_message("cannot start a worker", errno));
    return pid;
}

// The child must not have been reaped yet, or its pid could belong to another process; one that is
// dead but not waited for is fine.
void kill_and_reap(pid_t pid) noexcept {
    sys::kill(pid, SIGKILL);
    int status = 0;
    sys::waitpid(pid, &status, 0);
}

}  // namespace anglerot::batch
