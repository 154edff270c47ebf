#!/usr/bin/env bash
# What --report costs, and the batch's own speed, against an earlier build:
# over the same N 2200 x 2200 frames of a tilted slit, each build runs the
# batch without and with --report, the four runs taking turns, ROUNDS times.
# Prints every run's wall time, then per build the best and the median, the
# report's cost (with / without) and now / earlier as frames a second.
# Usage: bench/report/report_vs_earlier.sh <build dir> <earlier build dir> [rounds] [frames]
# (JOBS sets --jobs, 2 by default.)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
now=$(cd "$1" && pwd)
earlier=$(cd "$2" && pwd)
rounds=${3:-3}
count=${4:-6}
jobs=${JOBS:-2}
work=$(mktemp -d /tmp/anglerot-report-vs.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$root/bench/tools/frames.sh"
make_frames "$now" "$work" "$count"
cat "$work"/frames/* >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $count frames, --jobs $jobs"
: >"$work/times"
for ((r = 0; r < rounds; r++)); do
  for which in now earlier; do
    build=$now
    [ "$which" = earlier ] && build=$earlier
    for mode in plain report; do
      rm -rf "$work/rows.csv" "$work/page.html"
      extra=()
      [ "$mode" = report ] && extra=(--report "$work/page.html")
      start=$(date +%s.%N)
      "$build/anglerot-batch" --jobs "$jobs" --output "$work/rows.csv" "${extra[@]}" "$work/frames" 2>/dev/null || [ $? = 1 ]
      end=$(date +%s.%N)
      [ "$(($(wc -l <"$work/rows.csv") - 1))" -ge "$count" ] || { echo "$which $mode: rows missing"; exit 1; }
      echo "$which $mode $(echo "$end - $start" | bc)" | tee -a "$work/times"
    done
  done
done
stat_of() {  # stat_of <build> <mode>: "best median"
  awk -v w="$1" -v m="$2" '$1 == w && $2 == m { print $3 }' "$work/times" | sort -n |
    awk '{ v[NR] = $1 } END { med = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f\n", v[1], med }'
}
for which in now earlier; do
  read -r pb pm < <(stat_of "$which" plain)
  read -r rb rm_ < <(stat_of "$which" report)
  echo "$which: batch best ${pb} s, median ${pm} s; with --report best ${rb} s, median ${rm_} s;" \
    "--report costs $(echo "scale=2; $rb / $pb" | bc) (best), $(echo "scale=2; $rm_ / $pm" | bc) (median) times the batch"
done
read -r nb nm < <(stat_of now plain)
read -r eb em < <(stat_of earlier plain)
echo "batch frames a second, now / earlier: $(echo "scale=3; $eb / $nb" | bc) (best), $(echo "scale=3; $em / $nm" | bc) (median)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
