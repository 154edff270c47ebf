#!/usr/bin/env bash
# Times anglerot on the slowest inputs we know how to build, one whole process
# each (minimum and median of several runs), with the exit status each ends in:
#   most-trials    2200 x 2200, one bright column beside a dark strip: every probe
#                  ties, the step never shrinks, and the search runs to its
#                  capacity of 555 trials (1665 turns of 15 x 2200)
#   full-noise     2200 x 2200 of values 0..65535, 2200 a line (about 28 MB)
#   longest-line   all 4,840,000 pixels of 2200 x 2200 on one line padded with
#                  blanks to just under 1,000,000,000 bytes
#   repeat-forms   4,840,000 pixels as "1*7" forms, one million to a line
#   nulls          4,840,000 null values: commas, then a repeated null "2200*"
#                  per row
# Usage: bench/load/slowest_inputs.sh [build dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-3}
work=$(mktemp -d /tmp/anglerot-slowest.XXXXXX)
trap 'rm -rf "$work"' EXIT

make_input() {
  local name=$1
  mkdir -p "$work/$name"
  case $name in
    most-trials)
      awk 'BEGIN { printf "P2\n2200 2200\n255\n"; for (y = 0; y < 2200; y++) print "2199*0 200" }' ;;
    full-noise)
      awk 'BEGIN { srand(7); printf "P2\n2200 2200\n65535\n";
        for (y = 0; y < 2200; y++) { line = ""; for (x = 0; x < 2200; x++) line = line (x ? " " : "") int(rand() * 65536); print line } }' ;;
    longest-line)
      # The pixel line: 4,840,000 values, then blanks up to 999,999,999 bytes
      # and the line feed (a record of exactly 1,000,000,000 bytes).
      printf 'P2\n2200 2200\n255\n'
      awk 'BEGIN { v = "1 2 3 4 5 6 7 8 9 10 "; for (i = 0; i < 484000; i++) printf "%s", v }' >"$work/pixels"
      cat "$work/pixels"
      head -c $((999999999 - $(stat -c %s "$work/pixels"))) /dev/zero | tr '\0' ' '
      printf '\n'
      rm -f "$work/pixels" ;;
    repeat-forms)
      awk 'BEGIN { printf "P2\n2200 2200\n255\n"; line = ""; for (i = 0; i < 1000; i++) line = line "1*7 ";
        for (n = 0; n < 4840; n++) print line }' ;;
    nulls)
      awk 'BEGIN { printf "P2\n2200 2200\n255\n"; c = ""; for (i = 0; i < 2199; i++) c = c ",";
        for (y = 0; y < 1100; y++) print c ","; for (y = 0; y < 1100; y++) print "2200*" }' ;;
  esac >"$work/$name/rotain.pgm"
}

printf '%-14s %14s %10s %10s %7s\n' input bytes "min ms" "median ms" status
for name in most-trials full-noise longest-line repeat-forms nulls; do
  make_input "$name"
  size=$(stat -c %s "$work/$name/rotain.pgm")
  "$build/bench/process_timer" "$runs" "$work/$name" -- "$name=$build/anglerot" | tail -n 1 |
    awk -v size="$size" '{ printf "%-14s %14d %10s %10s %7s\n", $1, size, $2, $3, $9 }'
  rm -f "$work/$name/rotain.pgm"
done
