#!/usr/bin/python3
"""watch_latency.py BATCH DIR CSV COUNT FRAME...: frames are renamed into DIR,
which `BATCH --watch DIR --output CSV` watches, one at a time; for each, the
time from its rename to its row in CSV. Prints the median and the worst."""
import os
import statistics
import subprocess
import sys
import time

batch, folder, csv, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
frames = [open(f, "rb").read() for f in sys.argv[5:]]
watcher = subprocess.Popen([batch, "--watch", folder, "--output", csv, "--jobs", "1"], stderr=subprocess.DEVNULL)
# Ready once the seed frame's row is there: the folder is watched by then.
with open(os.path.join(folder, "seed.pgm"), "wb") as f:
    f.write(frames[0])


def wait_for(name, limit=60.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            with open(csv, "rb") as f:
                if name.encode() in f.read():
                    return time.monotonic()
        except FileNotFoundError:
            pass
        time.sleep(0.002)
    raise SystemExit("no row for " + name)


wait_for("seed.pgm")
latencies = []
for i in range(count):
    name = "frame-%04d.pgm" % i
    temp = os.path.join(folder, "." + name + ".part")
    with open(temp, "wb") as f:
        f.write(frames[i % len(frames)])
    os.rename(temp, os.path.join(folder, name))
    start = time.monotonic()
    latencies.append(wait_for(name) - start)
watcher.terminate()
watcher.wait()
print("watch latency over %d frames: median %.3f s, worst %.3f s" % (count, statistics.median(latencies), max(latencies)))
