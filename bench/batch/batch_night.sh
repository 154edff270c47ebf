#!/usr/bin/env bash
# What knowing frames by their bytes costs, and how soon --watch answers:
#   1. fingerprinting (the worker's hashed read, the resume's hash, the
#      read-only copy with its hash) against one measurement of a 2200 x 2200
#      frame (bench/batch/fingerprint_cost.cpp);
#   2. a resume over N frames that all have their rows (small frames, each
#      its own file): wall time of the run that measures nothing;
#   3. --watch: time from a frame's rename into the folder to its row, over
#      M small frames (bench/batch/watch_latency.py).
# Prints the load average before and after: other work shows in the times.
# Usage: bench/batch/batch_night.sh [build dir] [frames to resume] [frames to watch]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
resume_count=${2:-10000}
watch_count=${3:-100}
work=$(mktemp -d /tmp/anglerot-batch-night.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"


"$build/make_example" 2200 2200 >"$work/big.pgm"
echo "== 1. fingerprint against a 2200 x 2200 measurement ($(stat -c %s "$work/big.pgm") bytes)"
"$build/bench/fingerprint_cost" "$build/anglerot" "$work/big.pgm" 7

echo "== 2. resume over $resume_count measured frames"
mkdir "$work/frames"
"$build/make_example" 30 100 >"$work/small.pgm"
for ((i = 0; i < resume_count; i++)); do printf -v name 'f-%05d.pgm' "$i"; cp "$work/small.pgm" "$work/frames/$name"; done
# The rows come from a stand-in that measures nothing: what is timed is the
# resume, not the measurements.
"$build/anglerot-batch" --program /bin/true --output "$work/rows.csv" "$work/frames"
for round in 1 2 3; do
  start=$(date +%s.%N)
  "$build/anglerot-batch" --program /bin/true --output "$work/rows.csv" "$work/frames"
  end=$(date +%s.%N)
  echo "resume round $round: $(echo "$end - $start" | bc) s"
done

echo "== 3. --watch latency"
mkdir "$work/watched"
"$build/make_example" 30 100 >"$work/w1.pgm"
"$build/make_example" 40 120 >"$work/w2.pgm"
/usr/bin/python3 "$root/bench/batch/watch_latency.py" "$build/anglerot-batch" "$work/watched" "$work/watch.csv" \
  "$watch_count" "$work/w1.pgm" "$work/w2.pgm"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
