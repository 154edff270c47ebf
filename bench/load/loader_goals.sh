#!/usr/bin/env bash
# Every figure of the loading goals, in one run, pinned to one core:
#   - three 2200 x 2200 images: values 0..65535 (2200 a line), the same with
#     every value negative, and an 8-bit image in 70-column lines as netpbm
#     writes them;
#   - on each, against the yardstick baseline.c in the same run, taking turns:
#     load_only (the run sequence cut after loading, bench/load/load_only.cpp) and
#     the whole run (anglerot), minimum and median wall time, peak memory;
#   - wc -l on the first image (every byte touched once, nothing parsed);
#   - one turn of the strip against its cosf + sinf calls (Google Benchmark).
# With a second build dir (an earlier version), its load_only and anglerot
# take their turns in the same run, for a side-by-side comparison.
# Usage: bench/load/loader_goals.sh [build dir] [runs] [earlier build dir]
# A build dir is a Release build with its benchmarks (bench/load_only).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-30}
earlier=""
[ -n "${3:-}" ] && earlier=$(cd "$3" && pwd)
core=${CORE:-0}
source "$root/bench/tools/yardstick.sh"

work=$(mktemp -d /tmp/anglerot-loader-goals.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The three images, each in a folder of its own as rotain.pgm.
mkdir -p "$work/full" "$work/negative" "$work/netpbm8"
awk 'BEGIN {
  srand(12345); printf "P2\n2200 2200\n65535\n";
  for (y = 0; y < 2200; y++) {
    line = ""; for (x = 0; x < 2200; x++) line = line (x ? " " : "") int(rand() * 65536); print line
  }
}' >"$work/full/rotain.pgm"
awk 'BEGIN {
  srand(12345); printf "P2\n2200 2200\n65535\n";
  for (y = 0; y < 2200; y++) {
    line = ""; for (x = 0; x < 2200; x++) line = line (x ? " " : "") "-" (1 + int(rand() * 65535)); print line
  }
}' >"$work/negative/rotain.pgm"
awk 'BEGIN {
  srand(54321); printf "P2\n2200 2200\n255\n"; line = "";
  for (i = 0; i < 2200 * 2200; i++) {
    v = int(rand() * 256) "";
    if (length(line) + 1 + length(v) > 70) { print line; line = v } else line = line (line == "" ? "" : " ") v
  }
  print line
}' >"$work/netpbm8/rotain.pgm"

# The yardstick lies outside the sources, so CMake cannot build it: compiled where it is found.
cc -O2 -o "$work/baseline" "$yardstick"
programs=("baseline=$work/baseline rotain.pgm" "load_only=$build/bench/load_only" "anglerot=$build/anglerot")
if [ -n "$earlier" ]; then
  load_earlier=$earlier/bench/load_only
  if [ ! -x "$load_earlier" ]; then
    # A commit from before CMake built load_only: built here from that commit's
    # own sources and library, since the library's types change between commits.
    earlier_src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$earlier/CMakeCache.txt")
    load_earlier=$work/load_only_earlier
    g++ -std=c++20 -O2 -ffp-contract=off -fno-fast-math -I "$earlier_src/src" -o "$load_earlier" \
      "$earlier_src/bench/load_only.cpp" "$earlier/libanglerot_core.a" -lm
  fi
  programs+=("load_earlier=$load_earlier" "run_earlier=$earlier/anglerot")
fi

echo "pinned to core $core; $runs runs each, taking turns; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for image in full negative netpbm8; do
  echo
  echo "== $image: $(stat -c %s "$work/$image/rotain.pgm") bytes"
  taskset -c "$core" "$build/bench/process_timer" "$runs" "$work/$image" -- "${programs[@]}" | tee "$work/times"
  awk '
    $1 == "baseline" { b = $2; bm = $3 }
    $1 != "baseline" && $1 != "program" { name[++n] = $1; lo[n] = $2; med[n] = $3 }
    END { for (i = 1; i <= n; i++) printf "%-14s / baseline: %.2f (min), %.2f (median)\n", name[i], lo[i] / b, med[i] / bm }
  ' "$work/times"
done

echo
echo "== wc -l on the full image, $runs runs"
cp "$work/full/rotain.pgm" "$work/wc_input"
taskset -c "$core" "$build/bench/process_timer" "$runs" "$work" -- "wc=/usr/bin/wc -l wc_input"

if [ -x "$build/bench/anglerot_bench" ]; then
  echo
  echo "== one turn of the strip against its cosf + sinf calls"
  taskset -c "$core" "$build/bench/anglerot_bench" --benchmark_filter='BM_CosfSinf|BM_StripTurn|BM_TurnOverCalls' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_mean|_median" || true
fi
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
