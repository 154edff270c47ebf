#pragma once
// Signals arrive as reads from a signalfd, never as handlers: SIGCHLD says a
// child ended, SIGINT, SIGTERM and SIGHUP ask the batch to stop. SIGINT and
// SIGHUP stay ignored when the batch was started with them ignored (a
// background job of a script), as a shell expects.
#include <signal.h>

namespace anglerot::batch {

class SignalWatch {
  public:
    // Blocks the signals and ignores SIGPIPE and SIGXFSZ (a refused write
    // is an error message, not a death); `original_*` receive what the batch
    // was given, for its children.
    SignalWatch(sigset_t& original_mask, struct sigaction& original_pipe, struct sigaction& original_file_size);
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

  private:
    int fd_ = -1;
    int stop_signal_ = 0;
    int stop_count_ = 0;
    sigset_t original_{};
};

}  // namespace anglerot::batch
