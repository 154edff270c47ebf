#!/usr/bin/env bash
# Times the whole run on a 2200 x 2200 image of a tilted slit (made by
# examples/make_example.cpp) against the sum of the parts it cannot avoid:
#   load_only  - the run sequence cut after loading (bench/load/load_only.cpp)
#   trig_only  - the cosf + sinf calls of all the run's turns (bench/turn/trig_only.cpp)
# all as whole processes, in one run, taking turns. Also reports peak memory.
# Usage: bench/turn/whole_run_vs_parts.sh [build dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-20}
work=$(mktemp -d /tmp/anglerot-run-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/make_example" 2200 2200 >"$work/rotain.pgm"

(cd "$work" && "$build/anglerot" >"$work/records")
turns=$(grep -c '^ Angle recu = ' "$work/records")
trials=$(tail -n 1 "$work/records")
echo "image: 2200 x 2200, $(stat -c %s "$work/rotain.pgm") bytes; $trials; $turns turns; result$(cat "$work/rota.in")"
"$build/bench/process_timer" "$runs" "$work" -- "anglerot=$build/anglerot" "load_only=$build/bench/load_only" \
  "trig_only=$build/bench/trig_only $turns 2200" | tee "$work/times"
awk '
  $1 == "anglerot" { amin = $2; amed = $3; arss = $8 }
  $1 == "load_only" { lmin = $2; lmed = $3 }
  $1 == "trig_only" { tmin = $2; tmed = $3 }
  END {
    printf "anglerot / (load_only + trig_only): %.2f (min), %.2f (median)\n", amin / (lmin + tmin), amed / (lmed + tmed)
    printf "anglerot peak RSS: %d KiB\n", arss
  }' "$work/times"
