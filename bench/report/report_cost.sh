#!/usr/bin/env bash
# What --report costs and what it makes:
#  1. a batch of IMAGES frames of 2200 x 2200 (a slit whose tilt drifts, made
#     by examples/make_example.cpp), timed with and without --report, taking
#     turns, ROUNDS times each; the page cache is warmed first;
#  2. a batch of 10,000 small frames (2% of them failing), its page's size,
#     and the time headless Chromium takes to open it and print its DOM,
#     against the same for an empty page.
# Prints the load average before and after: the figures mean little on a busy
# machine.
# Usage: bench/report/report_cost.sh [build dir] [rounds] [images] [small images, 0 to skip]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
rounds=${2:-3}
images=${3:-100}
small=${4:-10000}
work=$(mktemp -d /tmp/anglerot-report-bench.XXXXXX)
browser_pid=
cleanup() {
  [ -n "$browser_pid" ] && kill "$browser_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
batch=$build/anglerot-batch
jobs=$(nproc)
now() { date +%s.%N; }
echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg); cores: $jobs"

mkdir "$work/large"
for ((i = 0; i < images; i++)); do
  tilt=$(awk -v i="$i" 'BEGIN { printf "%.3f", 1.2 + 0.006 * i }')
  "$build/make_example" 2200 2200 "$tilt" "$((i + 1))" >"$work/large/frame-$(printf %04d "$i").pgm"
done
cat "$work"/large/*.pgm >/dev/null
echo "large batch: $images images of 2200 x 2200, $(du -sh "$work/large" | cut -f 1)"

: >"$work/plain.times"
: >"$work/report.times"
for ((r = 1; r <= rounds; r++)); do
  rm -f "$work/plain.csv"
  start=$(now)
  "$batch" --jobs "$jobs" --output "$work/plain.csv" "$work/large" || true
  echo "$(now) $start" | awk '{ printf "%.3f\n", $1 - $2 }' >>"$work/plain.times"
  rm -f "$work/report.csv" "$work/report.html"
  start=$(now)
  "$batch" --jobs "$jobs" --output "$work/report.csv" --report "$work/report.html" "$work/large"
  echo "$(now) $start" | awk '{ printf "%.3f\n", $1 - $2 }' >>"$work/report.times"
done
stats() { sort -n "$1" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f\n", v[1], m }'; }
read -r plain_min plain_med < <(stats "$work/plain.times")
read -r report_min report_med < <(stats "$work/report.times")
echo "without --report: min ${plain_min} s, median ${plain_med} s ($(tr '\n' ' ' <"$work/plain.times"))"
echo "with --report:    min ${report_min} s, median ${report_med} s ($(tr '\n' ' ' <"$work/report.times"))"
awk -v a="$report_min" -v b="$plain_min" -v c="$report_med" -v d="$plain_med" \
  'BEGIN { printf "with / without: %.2f (min), %.2f (median)\n", a / b, c / d }'
echo "page of the large batch: $(stat -c %s "$work/report.html") bytes"
echo "load average after the large batch: $(cut -d ' ' -f 1-3 /proc/loadavg)"

# 2. Many small frames (none: skipped).
if [ "$small" = 0 ]; then
  echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
  exit 0
fi
mkdir "$work/small"
for ((i = 0; i < small; i++)); do
  name=$work/small/frame-$(printf %05d "$i").pgm
  if ((i % 50 == 7)); then
    printf 'P2\n40 120\n255\n1 2 3\n' >"$name"  # too few pixels
  else
    tilt=$(awk -v i="$i" 'BEGIN { printf "%.4f", 1.0 + 0.0001 * i }')
    "$build/make_example" 40 120 "$tilt" "$((i + 1))" >"$name"
  fi
done
start=$(now)
"$batch" --jobs "$jobs" --output "$work/small.csv" --report "$work/small.html" "$work/small" || true
echo "small batch: $small images of 40 x 120 with --report in $(echo "$(now) $start" | awk '{ printf "%.1f", $1 - $2 }') s"
echo "page of the small batch: $(stat -c %s "$work/small.html") bytes"

printf '<!DOCTYPE html><html><head><meta charset="utf-8"><title>empty</title></head><body></body></html>\n' >"$work/empty.html"
open_page() {  # open_page <file>: seconds for Chromium to load it and print its DOM
  local profile start
  profile=$(mktemp -d "$work/profile.XXXXXX")
  start=$(now)
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" --dump-dom "file://$1" \
    >"$work/dom.html" 2>/dev/null &
  browser_pid=$!
  wait "$browser_pid"
  browser_pid=
  echo "$(now) $start" | awk '{ printf "%.3f\n", $1 - $2 }'
  rm -rf "$profile"
}
if command -v chromium >/dev/null; then
  : >"$work/open.times"
  : >"$work/empty.times"
  for ((r = 1; r <= rounds; r++)); do
    open_page "$work/small.html" >>"$work/open.times"
    grep -o '<tr' "$work/dom.html" | wc -l >"$work/rows"
    open_page "$work/empty.html" >>"$work/empty.times"
  done
  read -r open_min open_med < <(stats "$work/open.times")
  read -r empty_min empty_med < <(stats "$work/empty.times")
  echo "Chromium, load and dump the DOM: small batch page min ${open_min} s, median ${open_med} s;" \
    "empty page min ${empty_min} s, median ${empty_med} s (table rows in the DOM: $(cat "$work/rows"))"
else
  echo "chromium not installed: page opening not measured"
fi
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
