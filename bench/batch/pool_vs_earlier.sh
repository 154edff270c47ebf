#!/usr/bin/env bash
# The batch's pool of workers against an earlier build and against running
# anglerot by hand: N 2200 x 2200 frames of a tilted slit, every round taking
# turns (this build --jobs 1, the earlier --jobs 1, this --jobs 2, the
# earlier --jobs 2, anglerot by hand in one folder per frame), each run under
# /usr/bin/time. Prints every run's wall time, the largest resident size of
# any one process of it (the batch or a worker, in KiB) and its CPU time with
# all its children (user + system: steadier than the wall on a busy machine),
# the minima and medians, and the ratios that matter.
# Usage: bench/batch/pool_vs_earlier.sh <build dir> <earlier build dir> [rounds] [frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
now=$(cd "$1" && pwd)
earlier=$(cd "$2" && pwd)
rounds=${3:-3}
count=${4:-16}
work=$(mktemp -d /tmp/anglerot-pool-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$root/bench/tools/frames.sh"
make_frames "$now" "$work" "$count"
mkdir "$work/by_hand"
for ((i = 0; i < count; i++)); do
  mkdir "$work/by_hand/f$i"
  cp "$work/frame.pgm" "$work/by_hand/f$i/rotain.pgm"
done

one_run() {  # one_run <name> <command...>: prints "<name> <wall s> <max RSS KiB> <CPU s> <kernel CPU s>"
  local name=$1
  shift
  rm -f "$work/rows.csv"
  # Status 1 only says some frame had no angle; the rows are counted below.
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" >/dev/null 2>&1 || [ $? = 1 ]
  echo "$name $(awk '{ printf "%s %s %.2f %.2f", $1, $2, $3 + $4, $4 }' "$work/time")"
}
batch_run() {  # batch_run <name> <build> <jobs>
  one_run "$1" "$2/anglerot-batch" --jobs "$3" --output "$work/rows.csv" "$work/frames"
  [ "$(($(wc -l <"$work/rows.csv") - 1))" = "$count" ] || { echo "$1: rows missing" >&2; exit 1; }
  # The rows of every run of one build are the same bytes.
  if [ -f "$work/rows-$1.csv" ]; then cmp -s "$work/rows.csv" "$work/rows-$1.csv" || { echo "$1: rows changed" >&2; exit 1; }; fi
  cp "$work/rows.csv" "$work/rows-$1.csv"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $count frames of $(stat -c %s "$work/frame.pgm") bytes, $rounds rounds"
for ((r = 0; r < rounds; r++)); do
  batch_run now-j1 "$now" 1
  batch_run earlier-j1 "$earlier" 1
  batch_run now-j2 "$now" 2
  batch_run earlier-j2 "$earlier" 2
  one_run by-hand "$now/bench/direct_runs" "$now/anglerot" "$work"/by_hand/f*
done | tee "$work/times"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
# The program's columns of this build's rows against the earlier build's.
cut -d, -f1-6 "$work/rows-now-j1.csv" >"$work/now6"
cut -d, -f1-6 "$work/rows-earlier-j1.csv" >"$work/earlier6"
cmp -s "$work/now6" "$work/earlier6" && echo "first six columns: the same bytes as the earlier build's" ||
  echo "first six columns: DIFFER from the earlier build's"
sort -k1,1 -k4,4g "$work/times" | awk '{ u[$1] = u[$1] " " $4 } END { for (w in u) print w, substr(u[w], 2) }' >"$work/cpu"
sort -k1,1 -k2,2g "$work/times" | awk -v n="$count" -v cpufile="$work/cpu" '
  BEGIN { while ((getline line < cpufile) > 0) { k = split(line, f, " "); cmin[f[1]] = f[2]; cmed[f[1]] = f[int(k / 2) + 1] } }
  { t[$1] = t[$1] " " $2; c[$1]++; if ($3 > rss[$1]) rss[$1] = $3 }
  END {
    split("now-j1 earlier-j1 now-j2 earlier-j2 by-hand", order, " ")
    for (i = 1; i <= 5; i++) { w = order[i]; split(substr(t[w], 2), v, " "); min[w] = v[1]; med[w] = v[int((c[w] + 1) / 2)]
      printf "%-10s wall min %.2f s  median %.2f s  %.2f frames/s (min)  CPU min %.2f s  median %.2f s  largest process %d KiB\n",
        w, min[w], med[w], n / min[w], cmin[w], cmed[w], rss[w] }
    printf "--jobs 1, frames a second now / earlier: %.2f (minima), %.2f (medians)\n", min["earlier-j1"] / min["now-j1"], med["earlier-j1"] / med["now-j1"]
    printf "--jobs 2, frames a second now / earlier: %.2f (minima), %.2f (medians)\n", min["earlier-j2"] / min["now-j2"], med["earlier-j2"] / med["now-j2"]
    printf "--jobs 1 time / by hand: %.2f (minima), %.2f (medians)\n", min["now-j1"] / min["by-hand"], med["now-j1"] / med["by-hand"]
    printf "CPU, now / earlier: --jobs 1 %.2f, --jobs 2 %.2f (minima); --jobs 1 / by hand %.2f (minima), %.2f (medians)\n",
      cmin["now-j1"] / cmin["earlier-j1"], cmin["now-j2"] / cmin["earlier-j2"], cmin["now-j1"] / cmin["by-hand"], cmed["now-j1"] / cmed["by-hand"]
  }'
# The kernel's share (fresh pages, reads, process starts): what running the
# program by hand pays that a pool's worker need not.
sort -k1,1 -k5,5g "$work/times" | awk '!($1 in k) { k[$1] = $5 } END { for (w in k) printf "%s kernel CPU min %.2f s\n", w, k[w] }' | sort
