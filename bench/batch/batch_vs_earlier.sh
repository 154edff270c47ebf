#!/usr/bin/env bash
# Frames a second: anglerot-batch --jobs 2 (or $JOBS) of this build against an earlier
# build, over the same N 2200 x 2200 frames of a tilted slit, taking turns,
# each round into a fresh CSV. Prints every round's wall time, the minima
# and medians, and now / earlier as frames a second.
# Usage: bench/batch/batch_vs_earlier.sh <build dir> <earlier build dir> [rounds] [frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
now=$(cd "$1" && pwd)
earlier=$(cd "$2" && pwd)
rounds=${3:-5}
count=${4:-20}
jobs=${JOBS:-2}
work=$(mktemp -d /tmp/anglerot-batch-vs.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$root/bench/tools/frames.sh"
make_frames "$now" "$work" "$count"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $count frames, --jobs $jobs"
for ((r = 0; r < rounds; r++)); do
  for which in now earlier; do
    build=$now
    [ "$which" = earlier ] && build=$earlier
    rm -f "$work/rows.csv"
    start=$(date +%s.%N)
    # Every frame measured: status 0 or 1 (a frame the method cannot measure).
    PATH=$build:$PATH "$build/anglerot-batch" --jobs "$jobs" --output "$work/rows.csv" "$work/frames" 2>/dev/null || [ $? = 1 ]
    end=$(date +%s.%N)
    [ "$(($(wc -l <"$work/rows.csv") - 1))" -ge "$count" ] || { echo "$which: rows missing"; exit 1; }
    echo "$which $(echo "$end - $start" | bc)"
  done
done | tee "$work/times"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
sort -k1,1 -k2,2g "$work/times" | awk -v n="$count" '
  { t[$1] = t[$1] " " $2; c[$1]++ }
  END {
    for (w in t) { split(substr(t[w], 2), v, " "); min[w] = v[1]; med[w] = v[int((c[w] + 1) / 2)]
      printf "%-8s min %.3f s  median %.3f s  (%.2f frames/s at the minimum)\n", w, min[w], med[w], n / min[w] }
    printf "frames a second, now / earlier: %.2f (minima), %.2f (medians)\n", min["earlier"] / min["now"], med["earlier"] / med["now"]
  }'
