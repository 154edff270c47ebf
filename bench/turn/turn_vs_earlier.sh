#!/usr/bin/env bash
# One turn of the search's strip (BM_StripTurn of bench/turn/rotation_bench.cpp)
# with this build and an earlier one, taking turns, pinned to one core.
# Usage: bench/turn/turn_vs_earlier.sh <build dir> <earlier build dir> [rounds]
set -euo pipefail
now=$1/bench/anglerot_bench
earlier=$2/bench/anglerot_bench
rounds=${3:-5}
core=${CORE:-0}
times=$(mktemp)
trap 'rm -f "$times"' EXIT
echo "load average: $(cat /proc/loadavg)"
for ((r = 0; r < rounds; r++)); do
  for which in now earlier; do
    program=$now
    [ "$which" = earlier ] && program=$earlier
    taskset -c "$core" "$program" --benchmark_filter='^BM_StripTurn$' --benchmark_format=csv 2>/dev/null |
      awk -F, -v w="$which" '$1 == "\"BM_StripTurn\"" { print w, $4 }' >>"$times"
  done
done
echo "load average: $(cat /proc/loadavg)"
sort -k1,1 -k2,2g "$times" | awk '
  { t[$1] = t[$1] " " $2; n[$1]++ }
  END {
    for (w in t) { split(substr(t[w], 2), v, " "); min[w] = v[1]; med[w] = v[int((n[w] + 1) / 2)]
                   printf "%-8s min %8.1f us  median %8.1f us  (%d rounds)\n", w, min[w] / 1000, med[w] / 1000, n[w] }
    printf "now / earlier: %.2f (min), %.2f (median)\n", min["now"] / min["earlier"], med["now"] / med["earlier"]
  }'
