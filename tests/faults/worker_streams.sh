#!/usr/bin/env bash
# A pool worker's descriptor moves (dup2) refused one at a time, at every
# position three frames reach: at the worker's start, before a frame, after a
# frame. Each either changes nothing or fails only its frame's row, with
# status 127 and the reason; never a row without one, never another frame's.
# Then --retry-failed measures every frame.
# Usage: worker_streams.sh <anglerot-batch of a build with ANGLEROT_FAULTS> <example frame>
set -euo pipefail
batch=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"
for i in 0 1 2; do cp "$2" "$work/frames/f$i.pgm"; done
cd "$work"
fail() { echo "dup2 #$1: $2" >&2; exit 1; }
for n in $(seq 1 16); do
  rm -f out.csv
  status=0
  ANGLEROT_FAULT_CALL=dup2 ANGLEROT_FAULT_AT=$n ANGLEROT_FAULT_ERRNO=EIO \
    "$batch" --jobs 1 --output out.csv frames >/dev/null 2>err.txt || status=$?
  [ "$status" = 0 ] || [ "$status" = 1 ] || fail "$n" "status $status: $(cat err.txt)"
  [ "$(($(wc -l <out.csv) - 1))" = 3 ] || fail "$n" "rows missing"
  # Each failed row: status 127 and the system's words.
  while IFS= read -r row; do
    case "$row" in
      *,0,*) ;;
      *,127,*"the worker could not"*"Input/output error"*) ;;
      *) fail "$n" "row $row" ;;
    esac
  done < <(tail -n +2 out.csv)
  "$batch" --jobs 1 --retry-failed --output out.csv frames >/dev/null 2>&1 || fail "$n" "retry: status $?"
  [ "$(cut -d, -f2 out.csv | tail -n +2 | sort -u)" = 0 ] || fail "$n" "retry left a failed row"
done
echo "every refused dup2 changed nothing or failed its own frame with the reason"
