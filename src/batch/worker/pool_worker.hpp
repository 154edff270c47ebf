#pragma once
// A worker of the pool: a child that measures frame after frame with the
// same rasters and file memory. The batch sends it a frame's directory with
// the two pipes the frame's output goes to; the worker answers with the
// identity of the bytes it measured, then, when the program's run ends
// normally, with the frame's result (worker_result.hpp). Any other ending
// ends the worker too, with the program's status: that costs its frame's
// row only, and the batch starts a fresh worker in its place.
#include "batch/pool/child.hpp"

namespace anglerot::batch {

// The worker's end of its control socket, once in place.
inline constexpr int worker_control_fd = 3;

// A worker whose message or standard output the system refuses ends with
// this status, having said why on the frame's standard error: the frame's
// result is lost on the way, which is the batch's failure, never a row.
inline constexpr int status_message_refused = 126;

// In the child, with standard input, output and error on /dev/null and the
// control socket at worker_control_fd (every other descriptor closed).
// Serves frames until the batch closes the socket.
[[noreturn]] void serve_frames(const ChildContext& context);

// In a child that could not become a worker: takes the first frame sent on
// `socket` and ends, its row saying which `step` failed with `error`.
[[noreturn]] void refuse_first_frame(int socket, const char* step, int error);

}  // namespace anglerot::batch
