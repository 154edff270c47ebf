#!/usr/bin/env bash
# What anglerot-batch costs around the program, on 2200 x 2200 images of a
# tilted slit (examples/make_example.cpp 2200 2200), all timed by
# bench/tools/process_timer.cpp (wall time, CPU time of the process itself, CPU time
# with its children), taking turns:
#   1. its own cost per image: anglerot-batch --jobs 1 over N images against
#      the same N runs of anglerot started directly (bench/batch/direct_runs.cpp);
#      the batch's own CPU time holds everything it does per image (scratch
#      directory, fork and exec, reading the output, the row, the clean-up);
#   2. --jobs 2 against --jobs 1 over the same N images (wall time);
#   3. its memory over 10,000 small images (examples/rotain.pgm under 10,000
#      names): the batch's resident size sampled as the rows come in.
# Prints the load average before and after: other work on the machine shows
# in the wall times (less in CPU times).
# Usage: bench/batch/batch_overhead.sh [build dir] [rounds] [images] [small images]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
rounds=${2:-9}
count=${3:-20}
small=${4:-10000}
batch=$build/anglerot-batch
anglerot=$build/anglerot
work=$(mktemp -d /tmp/anglerot-batch-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"

"$build/make_example" 2200 2200 >"$work/big.pgm"
mkdir "$work/images" "$work/dirs"
dirs=""
for ((i = 0; i < count; i++)); do
  ln -s "$work/big.pgm" "$work/images/img-$i.pgm"
  mkdir "$work/dirs/$i"
  ln -s "$work/big.pgm" "$work/dirs/$i/rotain.pgm"
  dirs="$dirs $work/dirs/$i"
done
export TMPDIR=$work

echo "images: $count x 2200 x 2200 ($(stat -c %s "$work/big.pgm") bytes each), $rounds rounds taking turns; ms for all $count"
"$build/bench/process_timer" "$rounds" -- "direct=$build/bench/direct_runs $anglerot$dirs" \
  "jobs1=$batch --jobs 1 $work/images" "jobs2=$batch --jobs 2 $work/images" | tee "$work/times"
awk -v n="$count" '
  { wmin[$1] = $2; wmed[$1] = $3; smin[$1] = $4; smed[$1] = $5; tmin[$1] = $6; tmed[$1] = $7 }
  END {
    printf "program per image (direct runs): wall %.2f ms (min) %.2f ms (median); CPU %.2f ms (min) %.2f ms (median)\n",
      wmin["direct"] / n, wmed["direct"] / n, tmin["direct"] / n, tmed["direct"] / n
    printf "batch own CPU per image (--jobs 1): %.3f ms (min) = %.2f%%, %.3f ms (median) = %.2f%% of the program CPU\n",
      smin["jobs1"] / n, 100 * smin["jobs1"] / tmin["direct"], smed["jobs1"] / n, 100 * smed["jobs1"] / tmed["direct"]
    printf "children CPU per image under the batch: %.2f ms (median), directly %.2f ms (median)\n",
      (tmed["jobs1"] - smed["jobs1"]) / n, tmed["direct"] / n
    printf "wall difference per image, batch --jobs 1 - direct: %.2f ms (min) = %.1f%%, %.2f ms (median) = %.1f%%\n",
      (wmin["jobs1"] - wmin["direct"]) / n, 100 * (wmin["jobs1"] - wmin["direct"]) / wmin["direct"],
      (wmed["jobs1"] - wmed["direct"]) / n, 100 * (wmed["jobs1"] - wmed["direct"]) / wmed["direct"]
    printf "speed-up of --jobs 2 over --jobs 1 (wall): %.2f (min), %.2f (median)\n",
      wmin["jobs1"] / wmin["jobs2"], wmed["jobs1"] / wmed["jobs2"]
  }' "$work/times"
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
  rows=0
  [ -f "$work/small.csv" ] && rows=$(wc -l <"$work/small.csv") && rows=$((rows > 0 ? rows - 1 : 0))
  [ -n "$rss" ] && echo "$rows $rss $hwm" >>"$work/rss"
  sleep 0.5
done
wait "$pid" || true
echo "$small small images ($(stat -Lc %s "$root/examples/rotain.pgm") bytes each): rows done, batch VmRSS KiB, VmHWM KiB"
awk -v n="$small" '{ b = int($1 * 10 / n); if (!(b in seen)) { seen[b] = 1; print } } END { print }' "$work/rss"
awk 'NR > 1 { if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2 } END {
  printf "VmRSS after the first sample: min %d KiB, max %d KiB\n", min, max }' "$work/rss"
echo "rows written: $(($(wc -l <"$work/small.csv") - 1)); scratch left: $(find "$work" -maxdepth 1 -name 'anglerot-batch.*' | wc -l)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
