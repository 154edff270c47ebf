#!/usr/bin/env bash
# The PNG decoders of bench/formats/png_decoders.cpp on the frame of
# bench/formats/frame_formats.sh (2200 x 2200, ImageMagick's default compression), at
# 16 and at 8 bits. Run it pinned where it can be: taskset -c 1 bench/formats/png_decoders.sh ...
# Usage: bench/formats/png_decoders.sh [build dir] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
rounds=${2:-9}
work=$(mktemp -d /tmp/anglerot-png-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
"$build/make_example" 2200 2200 >"$work/slit.pgm"
convert "$work/slit.pgm" -depth 16 "$work/frame.p5"
convert "$work/frame.p5" "$work/frame16.png"
convert "$work/frame.p5" -depth 8 "$work/frame8.png"
"$build/bench/png_decoders" "$rounds" "$work/frame16.png" "$work/frame8.png"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
