#!/usr/bin/env bash
# What anglerot-batch costs around the program, on 2200 x 2200 images of a
# tilted slit (examples/make_example.cpp 2200 2200):
#   1. its own cost per image: anglerot-batch --jobs 1 over N images against
#      the same N runs of anglerot started directly (bench/direct_runs.cpp),
#      taking turns, wall time (and CPU time of the whole process tree);
#   2. --jobs 2 against --jobs 1 over the same N images;
#   3. its memory over 10,000 small images (examples/rotain.pgm under 10,000
#      names): the batch's resident size sampled as the rows come in.
# Prints the load average before and after: other work on the machine shows.
# Usage: bench/batch_overhead.sh [build dir] [rounds] [images] [small images]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
rounds=${2:-7}
count=${3:-20}
small=${4:-10000}
batch=$build/anglerot-batch
anglerot=$build/anglerot
work=$(mktemp -d /tmp/anglerot-batch-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"

g++ -std=c++20 -O2 -o "$work/make_example" "$root/examples/make_example.cpp"
g++ -std=c++20 -O2 -o "$work/direct_runs" "$root/bench/direct_runs.cpp"
"$work/make_example" 2200 2200 >"$work/big.pgm"
mkdir "$work/images" "$work/dirs"
dirs=()
for ((i = 0; i < count; i++)); do
  ln -s "$work/big.pgm" "$work/images/img-$i.pgm"
  mkdir "$work/dirs/$i"
  ln -s "$work/big.pgm" "$work/dirs/$i/rotain.pgm"
  dirs+=("$work/dirs/$i")
done
export TMPDIR=$work

# One timed run: "<wall s> <cpu s>" (CPU of the process and its children).
timed() {
  local start end cpu
  start=$EPOCHREALTIME
  cpu=$(/usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ print $1 + $2 }')
  end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $cpu"
}
for name in direct jobs1 jobs2; do : >"$work/$name.times"; done
run_direct() { "$work/direct_runs" "$anglerot" "${dirs[@]}"; }
run_jobs() { "$batch" --jobs "$1" --output "$work/out.csv" "$work/images"; rm -f "$work/out.csv"; }
run_direct; run_jobs 1  # warm the page cache and the programs
for ((r = 0; r < rounds; r++)); do
  timed "$work/direct_runs" "$anglerot" "${dirs[@]}" >>"$work/direct.times"
  timed "$batch" --jobs 1 "$work/images" >>"$work/jobs1.times"
  timed "$batch" --jobs 2 "$work/images" >>"$work/jobs2.times"
done
stats() {  # min and median of column $2 of file $1
  sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { printf "%.4f %.4f\n", v[1], v[int((NR + 1) / 2)] }'
}
read -r d_min d_med < <(stats "$work/direct.times" 1)
read -r j1_min j1_med < <(stats "$work/jobs1.times" 1)
read -r j2_min j2_med < <(stats "$work/jobs2.times" 1)
read -r dc_min dc_med < <(stats "$work/direct.times" 2)
read -r j1c_min j1c_med < <(stats "$work/jobs1.times" 2)
echo "images: $count x 2200 x 2200 ($(stat -c %s "$work/big.pgm") bytes each), $rounds rounds taking turns"
printf '%-28s %10s %10s %12s %12s\n' "run over $count images" "min s" "median s" "CPU min s" "CPU median s"
printf '%-28s %10s %10s %12s %12s\n' "anglerot direct" "$d_min" "$d_med" "$dc_min" "$dc_med"
printf '%-28s %10s %10s %12s %12s\n' "anglerot-batch --jobs 1" "$j1_min" "$j1_med" "$j1c_min" "$j1c_med"
printf '%-28s %10s %10s\n' "anglerot-batch --jobs 2" "$j2_min" "$j2_med"
awk -v n="$count" -v d="$d_min" -v dm="$d_med" -v j="$j1_min" -v jm="$j1_med" -v dc="$dc_min" -v jc="$j1c_min" \
    -v j2="$j2_min" -v j2m="$j2_med" 'BEGIN {
  printf "program time per image: %.2f ms (min), %.2f ms (median)\n", 1000 * d / n, 1000 * dm / n
  printf "batch cost per image, wall: %.2f ms = %.1f%% (min), %.2f ms = %.1f%% (median)\n",
    1000 * (j - d) / n, 100 * (j - d) / d, 1000 * (jm - dm) / n, 100 * (jm - dm) / dm
  printf "batch cost per image, CPU: %.2f ms = %.1f%% (min)\n", 1000 * (jc - dc) / n, 100 * (jc - dc) / dc
  printf "speed-up of --jobs 2 over --jobs 1: %.2f (min), %.2f (median)\n", j / j2, jm / j2m
}'
echo "load average after timing: $(cut -d' ' -f1-3 /proc/loadavg)"

# Memory over many small images.
mkdir "$work/small"
for ((i = 0; i < small; i++)); do ln -s "$root/examples/rotain.pgm" "$work/small/$(printf 'img-%05d' "$i").pgm"; done
"$batch" --jobs 2 --output "$work/small.csv" "$work/small" &
pid=$!
: >"$work/rss"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$(($(wc -l <"$work/small.csv") - 1)) $rss $hwm" >>"$work/rss"
  sleep 0.5
done
wait "$pid" || true
echo "$small small images ($(stat -Lc %s "$root/examples/rotain.pgm") bytes each): rows done, batch VmRSS KiB, VmHWM KiB"
awk -v n="$small" '{ b = int($1 * 10 / n); if (!(b in seen)) { seen[b] = 1; print } } END { print }' "$work/rss"
awk 'NR > 1 { if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2 } END {
  printf "VmRSS after the first sample: min %d KiB, max %d KiB\n", min, max }' "$work/rss"
echo "rows written: $(($(wc -l <"$work/small.csv") - 1)); scratch left: $(find "$work" -maxdepth 1 -name 'anglerot-batch.*' | wc -l)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
