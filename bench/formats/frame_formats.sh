#!/usr/bin/env bash
# One 2200 x 2200 16-bit frame (the tilted slit of examples/make_example.cpp,
# its values scaled to 16 bits by ImageMagick) as binary PGM, PNG (default
# compression), TIFF (none and deflate), FITS (BITPIX 16 with BZERO 32768,
# written by astropy) and as plain text, the same values in each. Each is
# measured by anglerot-batch --jobs 1 over N links to it, all timed by
# bench/tools/process_timer.cpp taking turns; the ratios compare each format with the
# plain text of the same run (wall time and CPU time with the children). Every
# row must equal the plain text's row, or the script fails. Then the load
# alone of each (bench/formats/frame_load.cpp, taking turns likewise) and the peak
# resident memory of one batch run over each.
# Run it pinned to one core where it can be: taskset -c 1 bench/formats/frame_formats.sh ...
# Usage: bench/formats/frame_formats.sh [build dir] [rounds] [frames per run]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
rounds=${2:-9}
count=${3:-10}
batch=$build/anglerot-batch
work=$(mktemp -d /tmp/anglerot-frame-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"

"$build/make_example" 2200 2200 >"$work/slit.pgm"
convert "$work/slit.pgm" -depth 16 "$work/frame.p5"
convert "$work/frame.p5" -compress none "$work/frame.pgm"
convert "$work/frame.p5" "$work/frame.png"
convert "$work/frame.p5" -compress none "$work/frame-none.tif"
convert "$work/frame.p5" -compress zip "$work/frame-deflate.tif"
/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
from astropy.io import fits
work = sys.argv[1]
with open(f"{work}/frame.p5", "rb") as f:
    raw = f.read()
data = np.frombuffer(raw[-2200 * 2200 * 2:], dtype=">u2").reshape(2200, 2200)
# Stored bottom row first, as FITS displays it.
fits.PrimaryHDU(data[::-1].astype(np.uint16)).writeto(f"{work}/frame.fits")
PY
# name=file of each frame
formats=(plain=frame.pgm p5=frame.p5 png=frame.png tiff-none=frame-none.tif tiff-deflate=frame-deflate.tif
         fits=frame.fits)
commands=()
for f in "${formats[@]}"; do
  name=${f%%=*}
  mkdir "$work/$name"
  for ((i = 0; i < count; i++)); do ln -s "$work/${f#*=}" "$work/$name/$i-${f#*=}"; done
  commands+=("$name=$batch --jobs 1 $work/$name")
done
(cd "$work" && stat -c '%n %s bytes' frame.*)
export TMPDIR=$work
# Every row must be the plain text's row.
for f in "${formats[@]}"; do
  name=${f%%=*}
  # The run's columns and the trust columns; the identity columns name other files.
  "$batch" --jobs 1 "$work/$name" | tail -n +2 | cut -d, -f 2-6,12-16 | sort -u >"$work/$name.rows"
  cmp -s "$work/plain.rows" "$work/$name.rows" || { echo "rows of $name differ from the plain text's"; exit 1; }
done
echo "row of every frame: $(cat "$work/plain.rows")"
echo "$count frames per run, $rounds rounds taking turns; ms for all $count"
"$build/bench/process_timer" "$rounds" -- "${commands[@]}" | tee "$work/times"
awk '
  NR == 1 { next }
  { wall[$1] = $2; wmed[$1] = $3; total[$1] = $6; tmed[$1] = $7; order[NR] = $1 }
  END {
    for (i = 1; i <= NR; i++) {
      n = order[i]
      if (!(n in wall)) continue
      printf "%-13s wall %8.1f ms (min) ratio %.2f, %8.1f ms (median) ratio %.2f; CPU with children %8.1f ms (min) ratio %.2f\n",
        n, wall[n], wall[n] / wall["plain"], wmed[n], wmed[n] / wmed["plain"], total[n], total[n] / total["plain"]
    }
  }' "$work/times"
loads=()
for f in "${formats[@]}"; do loads+=("${f%%=*}=$work/${f#*=}"); done
"$build/bench/frame_load" $((rounds * 4)) "${loads[@]}"
for f in "${formats[@]}"; do
  name=${f%%=*}
  # The largest process of the run (the batch or its worker), in kB.
  /usr/bin/time -f "%M" -o "$work/rss" "$batch" --jobs 1 "$work/$name" >/dev/null
  printf '%-13s peak resident memory %7d kB\n' "$name" "$(cat "$work/rss")"
done
echo "load average after timing: $(cut -d' ' -f1-3 /proc/loadavg)"
