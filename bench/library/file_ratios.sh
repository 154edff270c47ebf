#!/usr/bin/env bash
# measure_file() and measure_files() from Python against the anglerot program
# and against two processes, on FRAMES frames of 2200 x 2200 (bench/python/python_files.py).
# Usage: bench/library/file_ratios.sh [BUILD_DIR] [ROUNDS] [FRAMES]   (default build/release, 9, 8)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build/release}" && pwd)
rounds=${2:-9}
count=${3:-8}
python=$(sed -n 's/^ANGLEROT_PYTHON_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames=()
for i in $(seq 1 "$count"); do
  # make_example WIDTH HEIGHT DEGREES SEED: frames of different tilts.
  "$build/make_example" 2200 2200 "$(awk "BEGIN { print 1 + 0.1 * $i }")" "$i" >"$work/frame-$i.pgm"
  frames+=("$work/frame-$i.pgm")
done
echo "load average before: $(cat /proc/loadavg)"
PYTHONPATH=$build/python/site "$python" "$source_dir/bench/python/python_files.py" "$build/anglerot" "${frames[@]}" "$rounds"
echo "load average after:  $(cat /proc/loadavg)"
