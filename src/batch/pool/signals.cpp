/*
 * Turns signals into data that a poll loop can read. The constructor saves the inherited state,
 * ignores two signals and blocks the watched ones before opening the signalfd, and drain then
 * sorts what arrives into child exits and stop requests.
 */
#include "batch/pool/signals.hpp"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "batch/batch_error.hpp"
#include "sys/calls.hpp"
#include "sys/process.hpp"

namespace anglerot::batch {
namespace {

// A null new action makes sigaction only report the current one.
bool inherited_ignored(int sig) {
    struct sigaction current {};
    sys::sigaction(sig, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

}  // namespace

SignalWatch::SignalWatch() {
    // Saved before the change below, because an ignored signal stays ignored across exec and
    // children need the original action.
    sys::sigaction(SIGPIPE, nullptr, &inherited_.pipe_action);
    sys::sigaction(SIGXFSZ, nullptr, &inherited_.file_size_action);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sys::sigaction(SIGPIPE, &ignore, nullptr);
    sys::sigaction(SIGXFSZ, &ignore, nullptr);

    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGTERM);
    if (!inherited_ignored(SIGINT)) sigaddset(&watched, SIGINT);
    if (!inherited_ignored(SIGHUP)) sigaddset(&watched, SIGHUP);
    // A signalfd delivers only signals that are blocked; otherwise their default action would be
    // taken.
    if (sys::sigprocmask(SIG_BLOCK, &watched, &inherited_.mask) != 0)
        throw BatchError(system_message("cannot block signals", errno));
    fd_ = sys::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) {
        const int err = errno;
        sys::sigprocmask(SIG_SETMASK, &inherited_.mask, nullptr);
        throw BatchError(system_message("cannot watch signals", err));
    }
}

// The signals stay blocked: a stop signal still pending must not end the
// process before it has cleaned up and chosen its exit status.
SignalWatch::~SignalWatch() { sys::close(fd_); }

// Reads until the non-blocking descriptor is empty. Pending SIGCHLDs merge, so true means at least
// one child ended. SIGINT followed by SIGTERM leaves stop_signal_ at SIGINT and stop_count_ at 2.
bool SignalWatch::drain() {
    bool child_ended = false;
    signalfd_siginfo info[16];
    for (;;) {
        const ssize_t n = sys::read(fd_, info, sizeof info);
        if (n <= 0) break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof info[0]; ++i) {
            const int sig = static_cast<int>(info[i].ssi_signo);
            if (sig == SIGCHLD)
                child_ended = true;
            else if (++stop_count_ == 1)
                stop_signal_ = sig;
        }
    }
    return child_ended;
}

}  // namespace anglerot::batch
