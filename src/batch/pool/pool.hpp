#pragma once
// The batch's side of its pool of workers (pool_worker.hpp): one slot per
// job, each a worker that lives from frame to frame, started when first
// needed and again after it died.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "batch/pool/child.hpp"
#include "batch/plan/fingerprint.hpp"
#include "batch/wire/worker_message.hpp"
#include "batch/wire/worker_result.hpp"

namespace anglerot::batch {

struct PoolWorker {
    pid_t pid = -1;    // -1: no worker in the slot
    int control = -1;  // the batch's end of its socket, non-blocking
    bool busy = false;  // sent a frame it has not sent the result of
    bool hung_up = false;  // its socket closed: it has ended, not yet reaped
    MessageReader reader;
};

// What a worker said about its frame so far.
struct FrameNews {
    bool hung_up = false;  // the socket closed: the worker has ended
    bool broken = false;   // a message that is none: the worker is not to be trusted
    std::optional<result::Identity> identity;  // of the bytes it read
    std::optional<WorkerResult> result;        // the frame has ended normally
};

class Pool {
  public:
    Pool(const ChildContext& context, unsigned workers);
    // A worker on a frame is killed; an idle one has its socket shut down and
    // leaves on its own. Either way it is reaped.
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Hands the frame in `directory` (absolute) to an idle worker, starting
    // one if need be; the frame's output comes out of the returned child's
    // pipes, and its pid is the worker's. Throws BatchError.
    PoolWorker& send_frame(const std::string& directory, Child& child);
    // Reads what `worker` has said (without blocking).
    FrameNews read(PoolWorker& worker);
    // The worker has died and been reaped: the slot becomes empty.
    void forget(PoolWorker& worker) noexcept;
    // Reaps idle workers that died; returns how many.
    std::size_t reap_idle() noexcept;

  private:
    void start(PoolWorker& worker);
    bool hand_over(PoolWorker& worker, const std::string& directory, Child& child);
    const ChildContext& context_;
    std::vector<PoolWorker> workers_;
};

}  // namespace anglerot::batch
