/*
 * Keeps workers alive between frames and talks to each over its own socket. send_frame picks a
 * slot that isn't busy, starts a worker there if it is empty, and passes the directory together
 * with the write ends of two fresh pipes, so each frame has its own output streams. read collects
 * the answers, and a valid result makes the slot free again. A busy worker's death is for the
 * caller to reap and then forget; idle ones are reaped here.
 */
#include "batch/pool/pool.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "batch/batch_error.hpp"
#include "batch/worker/pool_worker.hpp"
#include "result/status.hpp"
#include "sys/calls.hpp"
#include "sys/exit.hpp"
#include "sys/process.hpp"

namespace anglerot::batch {
namespace {

// Owns its descriptors and closes them on every way out, exceptions included. A copy would close
// them twice, which is why make_pipe fills one in place.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        if (read >= 0) sys::close(read);
        if (write >= 0) sys::close(write);
    }
};

void make_pipe(Pipe& p) {
    int fds[2];
    if (sys::pipe2(fds, O_CLOEXEC) != 0) throw BatchError(system_message("cannot make a pipe", errno));
    p.read = fds[0];
    p.write = fds[1];
}

// Between fork and the loop: the batch runs one thread, so nothing is held.
[[noreturn]] void become_pool_worker(const ChildContext& context, pid_t parent, int control) {
    if (sys::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) refuse_first_frame(control, "tie its end to the batch's", errno);
    if (sys::getppid() != parent) sys::leave(result::status_not_started);
    if (sys::dup2(context.null_fd, 0) < 0 || sys::dup2(context.null_fd, 1) < 0 || sys::dup2(context.null_fd, 2) < 0)
        refuse_first_frame(control, "set up its standard streams", errno);
    // Moving the socket to a fixed number lets a single close_range drop everything above it.
    if (sys::dup2(control, worker_control_fd) < 0) refuse_first_frame(control, "take its socket", errno);
    // The batch's own descriptors (other workers' sockets, frames' pipes) go.
    sys::close_range(worker_control_fd + 1, ~0U, 0);
    serve_frames(context);
}

}  // namespace

// The context is held by reference and must outlive the pool. The slots are never added to or
// removed, so the references send_frame hands out stay valid.
Pool::Pool(const ChildContext& context, unsigned workers) : context_(context), workers_(workers) {}

Pool::~Pool() {
    for (auto& worker : workers_) {
        if (worker.pid < 0) continue;
        if (worker.busy) {
            kill_and_reap(worker.pid);
        } else {
            // An idle worker waits for its next frame: with its socket shut
            // it leaves as a process should, not killed in its memory.
            sys::shutdown(worker.control, SHUT_RDWR);
            int status = 0;
            sys::waitpid(worker.pid, &status, 0);
        }
        forget(worker);
    }
}

// Expects an empty slot, since the assignment at the end overwrites it without closing or reaping
// anything. SOCK_SEQPACKET keeps message boundaries and still reports when the other side has
// closed.
void Pool::start(PoolWorker& worker) {
    int ends[2];
    if (sys::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        throw BatchError(system_message("cannot make a socket", errno));
    // Room for the longest result in one message; a smaller default only
    // refuses the longest traces, so a refusal here is no failure.
    const int room = 2 * static_cast<int>(longest_message_text);
    sys::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    const pid_t parent = sys::getpid();
    const pid_t pid = sys::fork();
    if (pid == 0) become_pool_worker(context_, parent, ends[1]);
    const int fork_error = errno;
    // Were this end kept open here, the worker's death would not show as a hang-up on the other
    // one.
    sys::close(ends[1]);
    if (pid < 0) {
        sys::close(ends[0]);
        throw BatchError(system_message("cannot start a worker", fork_error));
    }
    sys::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    worker = PoolWorker{};
    worker.pid = pid;
    worker.control = ends[0];
}

// Returns false if the request could not be sent; both pipes are then closed and the slot is
// unchanged, so the caller can try another worker. On success the worker holds its own duplicates
// of the write ends, and those kept here close on return, so the output ends once the worker lets
// go of its own.
bool Pool::hand_over(PoolWorker& worker, const std::string& directory, Child& child) {
    Pipe out;
    Pipe err;
    make_pipe(out);
    make_pipe(err);
    const std::string bytes = encode_message({MessageKind::request, directory});
    iovec io{const_cast<char*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* fds = CMSG_FIRSTHDR(&header);
    fds->cmsg_level = SOL_SOCKET;
    fds->cmsg_type = SCM_RIGHTS;
    fds->cmsg_len = CMSG_LEN(2 * sizeof(int));
    const int pair[2] = {out.write, err.write};
    // The order is part of the protocol: standard output first, then standard error.
    std::memcpy(CMSG_DATA(fds), pair, sizeof pair);
    // MSG_NOSIGNAL turns a write to a dead worker into an error return instead of a SIGPIPE for
    // the batch.
    const ssize_t n = sys::sendmsg(worker.control, &header, MSG_NOSIGNAL);
    if (n != static_cast<ssize_t>(bytes.size())) return false;
    sys::fcntl(out.read, F_SETFL, O_NONBLOCK);
    sys::fcntl(err.read, F_SETFL, O_NONBLOCK);
    // The exchange hands the read ends to the child; with -1 left behind, the destructors skip
    // them.
    child = {worker.pid, std::exchange(out.read, -1), std::exchange(err.read, -1)};
    worker.busy = true;
    return true;
}

PoolWorker& Pool::send_frame(const std::string& directory, Child& child) {
    for (auto& worker : workers_) {
        if (worker.busy) continue;
        if (worker.pid < 0) start(worker);
        if (hand_over(worker, directory, child)) return worker;
        // It died while idle and is not reaped yet: a fresh one takes its place.
        kill_and_reap(worker.pid);
        forget(worker);
        start(worker);
        if (hand_over(worker, directory, child)) return worker;
        throw BatchError(system_message("cannot reach a worker", errno));
    }
    throw BatchError("no idle worker");  // the runner never keeps more frames than workers
}

// Drains the socket until it would block, so one call may bring an identity and a result together.
// A reset or broken connection counts as a hang-up, and what was read before it is still returned.
FrameNews Pool::read(PoolWorker& worker) {
    FrameNews news;
    char buffer[longest_message_text + 16];
    while (worker.control >= 0 && !worker.hung_up) {
        const ssize_t n = sys::recv(worker.control, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EAGAIN) break;
        if (n < 0 && errno != ECONNRESET && errno != EPIPE)
            throw BatchError(system_message("cannot hear from a worker", errno));
        if (n <= 0) {
            news.hung_up = worker.hung_up = true;
            break;
        }
        worker.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        while (const auto message = worker.reader.next()) {
            std::optional<WorkerResult> said = decode_worker_result(message->text);
            // A result is of a measured frame, its angle given.
            const bool whole = said && (message->kind != MessageKind::result ||
                                        (said->has_status && said->row.status.measured() && !said->row.angle.empty()));
            // Requests travel only towards a worker, so one coming back is as wrong as text that
            // can't be decoded. The slot stays busy in that case and gets no new frame.
            if (!whole || message->kind == MessageKind::request) {
                news.broken = true;
            } else if (message->kind == MessageKind::result) {
                news.result = std::move(said);
                // The slot is free from here on, even if the frame's output pipes still hold
                // unread bytes.
                worker.busy = false;
            } else {
                news.identity = said->row.identity;
            }
        }
        if (worker.reader.broken()) news.broken = true;
    }
    return news;
}

// Doesn't wait for the process: called before the reaping, it would lose the pid and leave a
// zombie.
void Pool::forget(PoolWorker& worker) noexcept {
    if (worker.control >= 0) sys::close(worker.control);
    worker = PoolWorker{};
}

std::size_t Pool::reap_idle() noexcept {
    std::size_t reaped = 0;
    for (auto& worker : workers_) {
        // A busy worker is left alone because its wait status is needed for its frame's row, and
        // waitpid gives it out only once.
        if (worker.pid < 0 || worker.busy) continue;
        int status = 0;
        const pid_t got = sys::waitpid(worker.pid, &status, WNOHANG);
        if (got == worker.pid) {
            forget(worker);
            ++reaped;
        }
    }
    return reaped;
}

}  // namespace anglerot::batch
