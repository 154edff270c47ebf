#!/bin/sh
# merge-parts.sh OUT PART...
# One CSV from the parts that the array tasks wrote: the header once, then the
# rows of every part. A part whose last row is torn (a task that was killed)
# is refused: run the array again first, it completes the parts.
set -eu
[ $# -ge 2 ] || { echo "usage: merge-parts.sh OUT PART..." >&2; exit 64; }
out=$1
shift
header=$(head -n 1 "$1")
for part in "$@"; do
  # Parts written by different versions of the batch hold different columns.
  if [ -s "$part" ] && [ "$(head -n 1 "$part")" != "$header" ]; then
    echo "merge-parts.sh: $part has other columns than $1; measure it again with the same anglerot-batch" >&2
    exit 1
  fi
  if [ -s "$part" ] && [ "$(tail -c 1 "$part" | od -An -c | tr -d ' ')" != '\n' ]; then
    echo "merge-parts.sh: $part ends inside a row; run the array again to complete it" >&2
    exit 1
  fi
done
{ head -n 1 "$1"; tail -q -n +2 "$@"; } >"$out"
