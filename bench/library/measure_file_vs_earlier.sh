#!/usr/bin/env bash
# measure_file() of this build against an earlier build's, on one 2200 x 2200
# frame: each build's Python module in a process of its own, taking turns,
# ROUNDS times; each process measures the frame CALLS times in a kept
# Workspace and prints its best and median seconds a call. Prints the
# rounds, then now / earlier as calls a second (best of the bests, median of
# the medians).
# Usage: bench/library/measure_file_vs_earlier.sh <build dir> <earlier build dir> [rounds] [calls]
set -euo pipefail
now=$(cd "$1" && pwd)
earlier=$(cd "$2" && pwd)
rounds=${3:-5}
calls=${4:-10}
work=$(mktemp -d /tmp/anglerot-measure-file-vs.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$now/make_example" 2200 2200 >"$work/frame.pgm"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/times"
for ((r = 0; r < rounds; r++)); do
  for which in now earlier; do
    build=$now
    [ "$which" = earlier ] && build=$earlier
    PYTHONPATH=$build/python/site /usr/bin/python3 - "$work/frame.pgm" "$calls" "$which" <<'PY' | tee -a "$work/times"
import statistics, sys, time
import anglerot
path, calls, which = sys.argv[1], int(sys.argv[2]), sys.argv[3]
workspace = anglerot.Workspace()
anglerot.measure_file(path, workspace=workspace)  # the workspace's first pages
times = []
for _ in range(calls):
    start = time.perf_counter()
    anglerot.measure_file(path, workspace=workspace)
    times.append(time.perf_counter() - start)
print(which, "%.5f %.5f" % (min(times), statistics.median(times)))
PY
  done
done
/usr/bin/python3 - "$work/times" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
best = {w: min(float(r[1]) for r in rows if r[0] == w) for w in ("now", "earlier")}
median = {w: statistics.median(float(r[2]) for r in rows if r[0] == w) for w in ("now", "earlier")}
print("measure_file: now best %.5f s, median %.5f s; earlier best %.5f s, median %.5f s"
      % (best["now"], median["now"], best["earlier"], median["earlier"]))
print("calls a second, now / earlier: %.3f (best), %.3f (median)"
      % (best["earlier"] / best["now"], median["earlier"] / median["now"]))
PY
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
