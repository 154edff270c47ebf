#!/usr/bin/env bash
# The report in a real browser: a small mixed batch (good frames, a malformed
# one, a dark one, one named like an HTML element), its page opened in
# Debian's headless Chromium by check_page.py, which also checks the CSV's
# brackets and fits are drawn on the plots. The screenshot stays in
# ARTEFACTS (not committed).
# Usage: tests/report/browser/run.sh BUILD_DIR ARTEFACTS
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
artefacts=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/anglerot-report-browser.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir images
make_example=$build/tests/batch/batch_make_example
hostile='<img src=x onerror=alert(1)>.pgm'
"$make_example" 60 300 1.5 1 >images/a-frame.pgm
"$make_example" 80 400 0.9 2 >"images/$hostile"
printf 'P2\n3 x\n255\n1 2 3\n' >images/bad-header.pgm
cp "$root/tests/e2e/cases/search-dark-image/rotain.pgm" images/dark.pgm
"$make_example" 100 500 1.2 3 >images/z-frame.pgm
status=0
"$build/anglerot-batch" --jobs 2 --output rows.csv --report "$artefacts/report.html" images || status=$?
[ "$status" = 1 ] || { echo "FAIL: batch exit status $status, expected 1"; exit 1; }
# Table order is input order: the directory sorted by name, byte by byte.
/usr/bin/python3 "$root/tests/report/browser/check_page.py" "$artefacts/report.html" "$artefacts/report.png" rows.csv 3 \
  "images/$hostile" images/a-frame.pgm images/bad-header.pgm images/dark.pgm images/z-frame.pgm
