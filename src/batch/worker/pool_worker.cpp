#include "batch/worker/pool_worker.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "batch/worker/worker.hpp"
#include "batch/wire/worker_message.hpp"
#include "batch/wire/worker_result.hpp"
#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "result/status.hpp"
#include "sys/calls.hpp"
#include "sys/folders.hpp"
#include "sys/exit.hpp"

namespace anglerot::batch {
namespace {

struct Request {
    std::string directory;
    int out = -1;
    int err = -1;
};

[[noreturn]] void not_started(const Request& request, const char* step, int error);

// The next request on `socket`, or false once the batch has closed it.
bool receive(int socket, Request& request, bool again = false) {
    char buffer[longest_message_text + 16];
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    iovec io{buffer, sizeof buffer};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t n = sys::recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    if (n == 0) return false;
    if (n < 0 && !again) {
        // A refused receive takes nothing: taken once more, the request's
        // row says why its worker could not take it up.
        const int error = errno;
        Request refused;
        if (receive(socket, refused, true)) not_started(refused, "receive its frame", error);
        sys::leave(result::status_not_started);
    }
    // Anything else is no request of this batch's: not a row to fake.
    const cmsghdr* fds = n > 0 ? CMSG_FIRSTHDR(&header) : nullptr;
    if (fds == nullptr || fds->cmsg_type != SCM_RIGHTS || fds->cmsg_len != CMSG_LEN(2 * sizeof(int))) sys::leave(result::status_not_started);
    int pair[2];
    std::memcpy(pair, CMSG_DATA(fds), sizeof pair);
    request.out = pair[0];
    request.err = pair[1];
    MessageReader reader;
    reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    const auto message = reader.next();
    if (!message || message->kind != MessageKind::request) sys::leave(result::status_not_started);
    request.directory = message->text;
    return true;
}

void tell(MessageKind kind, const WorkerResult& said) {
    const std::string bytes = encode_message({kind, encode_worker_result(said)});
    const ssize_t n = sys::send(worker_control_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(bytes.size())) return;
    const std::string line = std::string("cannot hand the frame's result to the batch: ") +
                             (n < 0 ? std::strerror(errno) : "cut short") + "\n";
    int error = 0;
    sys::write_all(2, line.data(), line.size(), error);
    sys::leave(status_message_refused);
}

// The identity of the frame in hand while its load has not told it: the
// only state a stop (which ends the process from deep in the run) needs.
OwedIdentity owed_identity;

// The frame's row says why its worker could not take it up.
[[noreturn]] void not_started(const Request& request, const char* step, int error) {
    const std::string line = std::string("the worker could not ") + step + ": " + std::strerror(error) + "\n";
    int refused = 0;
    sys::write_all(request.err, line.data(), line.size(), refused);
    sys::leave(result::status_not_started);
}

// /dev/null (descriptor 0) over the frame's pipe at `fd`. The batch may
// have sent the next frame already, which ending here would fail: if
// /dev/null cannot be put over it, the pipe is closed and /dev/null opened
// again, which takes the lowest free number, this one (so that the next
// frame's pipes, received as new descriptors, cannot take it).
bool end_output(int fd) {
    if (sys::dup2(0, fd) >= 0) return true;
    return sys::close(fd) == 0 && sys::open("/dev/null", O_RDWR) == fd;
}

// One frame, from the request to the program's normal stop and its result.
void measure(const Request& request, pipeline::Workspace& ws, bool pictures) {
    if (sys::dup2(request.out, 1) < 0 || sys::dup2(request.err, 2) < 0)
        not_started(request, "give the frame its output", errno);
    if (sys::chdir(request.directory.c_str()) != 0) not_started(request, "enter the frame's folder", errno);
    sys::close(request.out);
    sys::close(request.err);
    WorkerResult said;
    measure_frame(
        ws, pictures,
        [](const Fingerprint& fingerprint) {
            if (fingerprint.size.empty()) return;
            WorkerResult identity;
            identity.row.identity = {{}, fingerprint, {}};
            tell(MessageKind::identity, identity);
        },
        said, owed_identity);
    // While the frame's standard error is still there to say a refusal.
    tell(MessageKind::result, said);
}

// Standard output is the batch's pipe: when the system refuses it, the
// frame's output is lost on the way, which is the batch's failure. The
// program's diagnostic has gone out on the frame's standard error by then.
[[noreturn]] void end_run(frame::Ending ending) {
    if (owed_identity) std::exchange(owed_identity, nullptr)();
    if (ending != frame::Ending::normal && frame::standard_output().was_refused()) sys::leave(status_message_refused);
    sys::leave(frame::exit_status(ending));
}

}  // namespace

void serve_frames(const ChildContext& context) {
    // From here on this child is the measuring program, frame after frame.
    take_program_signals(context.signals);
    frame::set_process_end(end_run);
    pipeline::Workspace ws;
    Request request;
    while (receive(worker_control_fd, request)) {
        measure(request, ws, context.pictures);
        frame::reset_for_next_run();
        // The frame's output ends here: the batch sees both pipes close.
        if (!end_output(1) || !end_output(2)) sys::leave(result::status_not_started);
        // Out of the frame's folder, which goes; a worker left in it still
        // measures the next frame, so a refusal changes nothing.
        sys::chdir("/");
    }
    sys::leave(0);
}

[[noreturn]] void refuse_first_frame(int socket, const char* step, int error) {
    Request request;
    if (!receive(socket, request)) sys::leave(result::status_not_started);
    not_started(request, step, error);
}

}  // namespace anglerot::batch
