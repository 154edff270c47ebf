#!/usr/bin/env bash
# What the trust columns cost: anglerot-batch as it was before them (a build
# of an earlier commit, given), against this build measuring in its workers,
# with --report, and with --run-program (the program measures, a worker
# assesses afterwards), over the same 2200 x 2200 frames of tilted slits
# (examples/make_example.cpp), --jobs 1, taking turns (bench/tools/process_timer.cpp).
# CPU time with children is the figure to read on a busy machine; wall time
# is printed too. Prints the load average before and after.
# Usage: bench/trust/trust_cost.sh BEFORE_BUILD [BUILD] [rounds] [frames]
#   e.g. git worktree add /tmp/before 03b4db8 && cmake --preset release -S /tmp/before &&
#        cmake --build /tmp/before/build/release --target anglerot anglerot-batch
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
before=$(cd "$1" && pwd)
build=$(cd "${2:-$root/build/release}" && pwd)
rounds=${3:-5}
count=${4:-6}
work=$(mktemp -d /tmp/anglerot-trust-cost.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"

mkdir "$work/frames"
for ((i = 0; i < count; i++)); do
  tilt=$(awk -v i="$i" 'BEGIN { printf "%.2f", -2.5 + 1.0 * i }')
  "$build/make_example" 2200 2200 "$tilt" "$((i + 1))" >"$work/frames/f-$i.pgm"
done
cat "$work"/frames/* >/dev/null
export TMPDIR=$work

echo "frames: $count of 2200 x 2200, $rounds rounds taking turns; ms for all $count"
"$build/bench/process_timer" "$rounds" -- \
  "before=$before/anglerot-batch --jobs 1 $work/frames" \
  "worker=$build/anglerot-batch --jobs 1 $work/frames" \
  "report=$build/anglerot-batch --jobs 1 --report $work/page.html $work/frames" \
  "program=$build/anglerot-batch --jobs 1 --run-program $work/frames" | tee "$work/times"
awk '
  { wmin[$1] = $2; wmed[$1] = $3; tmin[$1] = $6; tmed[$1] = $7 }
  END {
    split("worker report program", names, " ")
    for (i = 1; i <= 3; i++) {
      n = names[i]
      printf "%-8s / before: CPU %.3f (min) %.3f (median); wall %.3f (min) %.3f (median)\n", n,
        tmin[n] / tmin["before"], tmed[n] / tmed["before"], wmin[n] / wmin["before"], wmed[n] / wmed["before"]
    }
    printf "report   / worker: CPU %.3f (min) %.3f (median); wall %.3f (min) %.3f (median)\n",
      tmin["report"] / tmin["worker"], tmed["report"] / tmed["worker"], wmin["report"] / wmin["worker"],
      wmed["report"] / wmed["worker"]
  }' "$work/times"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
