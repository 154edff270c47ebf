#!/usr/bin/env bash
# Bringing the 2200 x 2200 image (values 0..65535) into memory: the reader's
# populated mapping against read() into a buffer, pinned to one core, taking
# turns (bench/load/file_in.cpp). Usage: bench/load/file_in.sh [build dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-20}
core=${CORE:-0}
work=$(mktemp -d /tmp/anglerot-file-in.XXXXXX)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN {
  srand(12345); printf "P2\n2200 2200\n65535\n";
  for (y = 0; y < 2200; y++) {
    line = ""; for (x = 0; x < 2200; x++) line = line (x ? " " : "") int(rand() * 65536); print line
  }
}' >"$work/rotain.pgm"
echo "load average: $(cat /proc/loadavg)"
taskset -c "$core" "$build/bench/file_in" "$work/rotain.pgm" "$runs"
echo "load average: $(cat /proc/loadavg)"
