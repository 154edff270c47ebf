#!/usr/bin/env bash
# Times the loading of a full 2200 x 2200 image (values 0..65535, 2200 a line,
# about 28 MB) as whole processes, against the yardstick baseline.c, in one
# run with the programs taking turns:
#   baseline   - the yardstick: map, fresh raster, store every integer
#   load_only  - this program's run sequence cut after loading (bench/load/load_only.cpp)
#   anglerot   - the real program (loading, then the angle search)
# Usage: bench/load/loader_vs_baseline.sh [build dir] [runs]
# The build dir is a Release build with its benchmarks (bench/load_only).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-30}
source "$root/bench/tools/yardstick.sh"

work=$(mktemp -d /tmp/anglerot-loader-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
  srand(12345); printf "P2\n2200 2200\n65535\n";
  for (y = 0; y < 2200; y++) {
    line = ""; for (x = 0; x < 2200; x++) line = line (x ? " " : "") int(rand() * 65536); print line
  }
}' >"$work/rotain.pgm"
size=$(stat -c %s "$work/rotain.pgm")

# The yardstick lies outside the sources, so CMake cannot build it: compiled where it is found.
cc -O2 -o "$work/baseline" "$yardstick"

echo "image: $size bytes; $runs runs each, taking turns"
"$build/bench/process_timer" "$runs" "$work" -- "baseline=$work/baseline rotain.pgm" "load_only=$build/bench/load_only" \
  "anglerot=$build/anglerot" | tee "$work/times"
awk -v size="$size" '
  $1 == "baseline" { bmin = $2; bmed = $3 }
  $1 == "load_only" { lmin = $2; lmed = $3; rss = $8 }
  END {
    printf "load_only / baseline: %.2f (min), %.2f (median)\n", lmin / bmin, lmed / bmed
    limit = (25000000 + size) / 1024
    printf "load_only peak RSS %d KiB; 25 MB + the file = %d KiB: %s\n", rss, limit, rss < limit ? "below" : "ABOVE"
  }' "$work/times"
