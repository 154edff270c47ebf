#!/usr/bin/env bash
# Renders each manual page given with mandoc, groff and man, and fails on any
# warning any of them prints, or on a section the page is missing.
# Usage: lint_man_pages.sh PAGE...
set -u
sections=("NAME" "SYNOPSIS" "DESCRIPTION" "FILES" "EXIT STATUS" "DIAGNOSTICS" "EXAMPLES" "SEE ALSO")
failed=0
fail() { echo "$page: $*"; failed=1; }
[ $# -gt 0 ] || { echo "no manual page given"; exit 1; }
for page in "$@"; do
  [ -s "$page" ] || { fail "missing or empty"; continue; }
  # mandoc: every message from style level up, and its status.
  if ! out=$(mandoc -T lint -W all "$page" 2>&1) || [ -n "$out" ]; then fail "mandoc: $out"; fi
  # groff with all warnings; the text itself is thrown away.
  out=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$out" ] || fail "groff: $out"
  # man as a reader gets it, at the usual width.
  out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man: $out"
  for s in "${sections[@]}"; do
    grep -qx "\.SH \"\?$s\"\?" "$page" || fail "no section $s"
  done
done
exit "$failed"
