#pragma once
// Signals arrive as reads from a signalfd, never as handlers: SIGCHLD says a
// child ended, SIGINT, SIGTERM and SIGHUP ask the batch to stop. SIGINT and
// SIGHUP stay ignored when the batch was started with them ignored (a
// background job of a script), as a shell expects.
#include <signal.h>

namespace anglerot::batch {

// What the batch was started with, before it changed it: what each child
// (and the program it may run) starts from.
struct InheritedSignals {
    sigset_t mask{};
    struct sigaction pipe_action {};
    struct sigaction file_size_action {};
};

class SignalWatch {
  public:
    // Blocks the signals and ignores SIGPIPE and SIGXFSZ (a refused write
    // is an error message, not a death).
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    int fd() const { return fd_; }
    // Reads every pending signal. Returns true when a child ended.
    bool drain();
    // The first stop signal received, 0 while none.
    int stop_signal() const { return stop_signal_; }
    // How many stop signals came: a second one cuts short what the first let finish.
    int stop_count() const { return stop_count_; }
    const InheritedSignals& inherited() const { return inherited_; }

  private:
    int fd_ = -1;
    int stop_signal_ = 0;
    int stop_count_ = 0;
    InheritedSignals inherited_;
};

}  // namespace anglerot::batch
