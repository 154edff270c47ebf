#!/usr/bin/python3
"""watch_memory.py BATCH MAKE_EXAMPLE [COUNT] [FIRST]: how the resident memory
of `BATCH --watch DIR --output CSV --report PAGE` grows over a long night.
COUNT small frames (40 x 640, as the example, default 2000) are renamed into the watched
folder a hundred at a time; once the FIRST-th (default 200) and the last have
their rows and a page has been written after them, the batch's resident set
(VmRSS) is read. Prints both and the growth between them, per frame too."""
import os
import subprocess
import sys
import tempfile
import time

batch, make_example = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
first = int(sys.argv[4]) if len(sys.argv) > 4 else 200
work = tempfile.mkdtemp(prefix="anglerot-watch-memory.")
folder = os.path.join(work, "night")
os.mkdir(folder)
csv = os.path.join(work, "rows.csv")
page = os.path.join(work, "report.html")


def frame(i):
    tilt = "%.4f" % (1.0 + 0.0001 * i)
    return subprocess.run([make_example, "40", "640", tilt, str(i + 1)], check=True, capture_output=True).stdout


def rows():
    try:
        with open(csv, "rb") as f:
            return max(f.read().count(b"\n") - 1, 0)
    except FileNotFoundError:
        return 0


def page_time():
    try:
        return os.stat(page).st_mtime_ns
    except FileNotFoundError:
        return 0


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise SystemExit("no VmRSS for %d" % pid)


def settle(pid, expected):
    """Waits for `expected` rows and a page written after them."""
    end = time.monotonic() + 600
    while rows() < expected:
        if time.monotonic() > end or watcher.poll() is not None:
            raise SystemExit("the batch stopped at %d rows of %d" % (rows(), expected))
        time.sleep(0.01)
    seen = page_time()
    while page_time() == seen:
        if time.monotonic() > end:
            raise SystemExit("no page after %d rows" % expected)
        time.sleep(0.05)
    return resident_kib(pid)


watcher = subprocess.Popen([batch, "--watch", folder, "--output", csv, "--report", page, "--report-interval", "1",
                            "--jobs", "2"], stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
try:
    at_first = at_last = None
    for start in range(0, count, 100):
        for i in range(start, min(start + 100, count)):
            temp = os.path.join(folder, ".frame-%05d.part" % i)
            with open(temp, "wb") as f:
                f.write(frame(i))
            os.rename(temp, os.path.join(folder, "frame-%05d.pgm" % i))
        done = min(start + 100, count)
        if at_first is None and done >= first:
            # Only the first `first` frames in so far: the rest follow.
            at_first = settle(watcher.pid, done)
            first = done
    at_last = settle(watcher.pid, count)
finally:
    watcher.terminate()
    watcher.wait()
    subprocess.run(["rm", "-rf", work])
grown = at_last - at_first
print("resident memory after %d frames: %d KiB; after %d: %d KiB; grown %d KiB, %.2f KiB a frame"
      % (first, at_first, count, at_last, grown, grown / (count - first)))
