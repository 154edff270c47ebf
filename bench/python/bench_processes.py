"""What the Python benchmarks share: a wall-clock timer and processes that
measure side by side, which share nothing but the machine and so bound what
threads can gain."""
import os
import time


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


class Processes:
    """One process per job, forked before any thread starts, each running its
    job whenever told; a round is timed from the word to every reply. A job
    returns whether it measured what it should."""

    def __init__(self, jobs, rounds):
        self.go, self.done, self.pids = [], [], []
        for job in jobs:
            go, done = os.pipe(), os.pipe()
            pid = os.fork()
            if pid == 0:
                for _ in range(rounds):
                    os.read(go[0], 1)
                    os.write(done[1], b"x" if job() else b"!")
                os._exit(0)
            self.go.append(go[1])
            self.done.append(done[0])
            self.pids.append(pid)

    def round(self):
        for fd in self.go:
            os.write(fd, b"x")
        for fd in self.done:
            if os.read(fd, 1) != b"x":
                raise RuntimeError("a measuring process failed")

    def close(self):
        for pid in self.pids:
            _, status = os.waitpid(pid, 0)
            if status != 0:
                raise RuntimeError(f"a measuring process ended with status {status}")
