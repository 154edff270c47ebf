// The pool's own branches, which whole runs reach only by chance: a worker
// that died while idle is replaced when the next frame is handed over.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "batch/pool/pool.hpp"
#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

// A 40 x 40 frame with one bright, slightly slanted column band.
std::string small_frame() {
    std::string text = "P2\n40 40\n4095\n";
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 40; ++column) {
            const int centre = 26 + row / 20;
            const int value = column == centre ? 3000 : (column == centre - 1 || column == centre + 1) ? 1200 : 200 + (row * 7 + column * 13) % 40;
            text += std::to_string(value);
            text += column == 39 ? '\n' : ' ';
        }
    }
    return text;
}

void write_frame(const std::string& directory) {
    const std::string text = small_frame();
    FILE* f = std::fopen((directory + "/rotain.pgm").c_str(), "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(std::fclose(f), 0);
}

struct Heard {
    std::string out;
    std::optional<WorkerResult> result;
    bool hung_up = false;
    bool broken = false;
};

// Everything the worker says about its frame, its output drained so it
// never waits on a full pipe.
Heard hear_out(Pool& pool, PoolWorker& worker, Child& child) {
    Heard heard;
    bool out_open = true;
    bool err_open = true;
    while (out_open || err_open || (!heard.result && !heard.hung_up && !heard.broken)) {
        pollfd fds[3] = {{worker.control, POLLIN, 0}, {out_open ? child.out_fd : -1, POLLIN, 0},
                         {err_open ? child.err_fd : -1, POLLIN, 0}};
        if (poll(fds, 3, 30000) <= 0) break;
        char buffer[4096];
        if (fds[1].revents != 0) {
            const ssize_t n = read(child.out_fd, buffer, sizeof buffer);
            if (n > 0) heard.out.append(buffer, static_cast<std::size_t>(n));
            if (n == 0) out_open = false;
        }
        if (fds[2].revents != 0 && read(child.err_fd, buffer, sizeof buffer) == 0) err_open = false;
        if (fds[0].revents != 0) {
            FrameNews news = pool.read(worker);
            if (news.result) heard.result = std::move(news.result);
            heard.hung_up = heard.hung_up || news.hung_up;
            heard.broken = heard.broken || news.broken;
        }
    }
    close(child.out_fd);
    close(child.err_fd);
    return heard;
}

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context_.null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(context_.null_fd, 0);
        write_frame(dir_.path());
    }
    void TearDown() override { close(context_.null_fd); }

    ChildContext context_;
    TempDir dir_;
};

TEST_F(PoolTest, AWorkerDeadWhileIdleIsReplacedAndTheFrameMeasured) {
    Pool pool(context_, 1);
    Child child;
    PoolWorker& first = pool.send_frame(dir_.path(), child);
    const pid_t first_pid = first.pid;
    const Heard before = hear_out(pool, first, child);
    ASSERT_TRUE(before.result.has_value()) << before.out;
    ASSERT_FALSE(before.broken);
    ASSERT_FALSE(first.busy);

    // Killed between frames, and dead (not yet reaped) before the next one
    // is handed over, so the hand-over itself finds it gone.
    ASSERT_EQ(kill(first_pid, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(first_pid), &info, WEXITED | WNOWAIT), 0);

    PoolWorker& second = pool.send_frame(dir_.path(), child);
    EXPECT_NE(second.pid, first_pid);
    EXPECT_TRUE(second.busy);
    const Heard after = hear_out(pool, second, child);
    ASSERT_TRUE(after.result.has_value()) << after.out;
    EXPECT_FALSE(after.broken);
    // The fresh worker measures the frame as the first one did.
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(after.result->row.angle, before.result->row.angle);
    EXPECT_TRUE(after.result->row.status.measured());
    // The dead one was reaped by the replacement, not left a zombie.
    EXPECT_EQ(waitpid(first_pid, nullptr, WNOHANG), -1);
}

TEST_F(PoolTest, AnIdleWorkerThatDiedIsReapedAndItsSlotStartsAfresh) {
    Pool pool(context_, 1);
    Child child;
    PoolWorker& first = pool.send_frame(dir_.path(), child);
    const pid_t first_pid = first.pid;
    ASSERT_TRUE(hear_out(pool, first, child).result.has_value());

    ASSERT_EQ(kill(first_pid, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(first_pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(pool.reap_idle(), 1u);
    EXPECT_EQ(pool.reap_idle(), 0u);

    PoolWorker& second = pool.send_frame(dir_.path(), child);
    EXPECT_NE(second.pid, first_pid);
    EXPECT_TRUE(hear_out(pool, second, child).result.has_value());
}

}  // namespace
}  // namespace anglerot::batch
