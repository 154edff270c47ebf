#pragma once
// With the program measuring (--run-program): starts it in a frame's
// directory, and afterwards the worker that assesses what it measured, each
// as a child that cannot outlive the batch: it asks the kernel for SIGKILL
// when the batch dies (and checks that the batch did not die before it
// asked). A frame only a decoder reads is measured by the child itself.
#include <signal.h>
#include <sys/types.h>

#include <string>

#include "batch/pool/signals.hpp"

namespace anglerot::batch {

// What every child starts from.
struct ChildContext {
    std::string program;
    // The program itself measures plain grey maps; otherwise the worker
    // does, with the program's own code.
    bool run_program = false;
    bool pictures = false;  // the workers draw the report's pictures too
    InheritedSignals signals;  // the batch's own, before it changed them
    int null_fd = -1;  // /dev/null, read side, for standard input
};

struct Child {
    pid_t pid = -1;
    int out_fd = -1;  // read end of its standard output, non-blocking
    int err_fd = -1;  // read end of its standard error, non-blocking
};

// Throws BatchError when the program cannot be started at all.
Child start_child(const ChildContext& context, const std::string& directory);

// With the program measuring: a worker that traces the frame the program
// measured in `directory` and leaves its assessment there. Its output goes
// nowhere; it ends with status 0 whatever it found. Throws BatchError.
pid_t start_assessor(const ChildContext& context, const std::string& directory);

// Sends SIGKILL and waits; for a child that must not finish (a stop, a failure).
void kill_and_reap(pid_t pid) noexcept;

}  // namespace anglerot::batch
