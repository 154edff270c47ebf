#!/usr/bin/env bash
# Resident sizes of the batch's first worker at known points of each frame, read
# from /proc/PID/status while gdb holds the worker there: the search's start
# (the frame loaded), the assessment's start, and the frame's end (a pool
# worker's wait for the next frame, or the exit of a worker that measures one
# frame: a build with a worker per frame is seen at its first frame only).
# Unlike /usr/bin/time's figure, they do not depend on the load of the
# machine, and they say when a worker reaches its peak. Prints, per point and
# frame, VmHWM, VmRSS, RssAnon and RssFile in KiB, then the worker's peak.
# Usage: bench/batch/worker_memory.sh <build dir> [frames]   (--jobs 1, 2200 x 2200)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
count=${2:-4}
work=$(mktemp -d /tmp/anglerot-worker-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$root/bench/tools/frames.sh"
make_frames "$build" "$work" "$count"
export WORKER_MEMORY_OUT="$work/points"
export WORKER_MEMORY_POINTS="anglerot::run::search_and_trace;anglerot::trust::assess;anglerot::frame::reset_for_next_run;_exit"
gdb -q -batch -x "$root/bench/batch/worker_memory_gdb.py" \
  --args "$build/anglerot-batch" --jobs 1 --output "$work/rows.csv" "$work/frames" >"$work/gdb.log" 2>&1 || true
# The batch, no child of this shell, ends on its own once its worker has.
while kill -0 "$(cat "$work/points.batch")" 2>/dev/null && ! grep -q zombie "/proc/$(cat "$work/points.batch")/status"; do sleep 0.2; done
[ "$(($(wc -l <"$work/rows.csv") - 1))" = "$count" ] || { echo "rows missing" >&2; exit 1; }
awk '$2 == "search_and_trace" { frame++ } { if ($3 > peak) peak = $3 }
  BEGIN { printf "%-18s %6s %8s %8s %8s %8s\n", "point", "frame", "VmHWM", "VmRSS", "RssAnon", "RssFile" }
  { printf "%-18s %6d %8d %8d %8d %8d\n", $2, frame, $3, $4, $5, $6 }
  END { printf "the worker'"'"'s peak (VmHWM): %d KiB\n", peak }' "$work/points"
