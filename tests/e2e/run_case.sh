#!/usr/bin/env bash
# Runs the program once in a fresh scratch directory and compares what it did
# with the expectations kept in a case folder.
#
# Case folder (every file optional):
#   rotain.pgm         copied into the scratch directory (absent: no input file)
#   rota.in.before     copied in as rota.in before the run
#   setup.sh           sourced inside the scratch directory before the run; may
#                      build inputs, and may set
#                        PREFIX   words put before the program (prlimit, setpriv...)
#                        STDOUT   where standard output goes: a path (then not
#                                 compared), "closed", or "pty" (a pseudo-terminal,
#                                 compared with its CR LF turned back into LF);
#                                 default: a file that is compared
#                        AS_NOBODY=1  run as user nobody (skipped unless root)
#                        SKIP=reason  skip the case
#                        STDOUT_CHECKED_BY_CHECK_SH=1  stdout too long to keep;
#                                 check.sh looks at $OUTPUTS/stdout instead
#   expected.stdout    exact bytes of standard output (absent: must be empty)
#   expected.stderr    exact bytes of standard error (absent: must be empty)
#   expected.status    exit status (absent: 0)
#   expected.rota.in   exact bytes of rota.in afterwards; absent: rota.in must be
#                      as before the run (missing if there was none)
#   check.sh           sourced after the run for further checks; exit non-zero to fail
# A skipped case exits with 77, which ctest reports as skipped, not passed.
set -u
case_dir=$(cd "$1" && pwd)
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/anglerot-e2e.XXXXXX")
outputs=$(mktemp -d "${TMPDIR:-/tmp}/anglerot-e2e-out.XXXXXX")
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch" "$outputs"' EXIT
chmod 755 "$outputs"

PREFIX=()
STDOUT="$outputs/stdout"
AS_NOBODY=0
SKIP=""
STDOUT_CHECKED_BY_CHECK_SH=0
CASE_DIR=$case_dir
PROGRAM=$program
cd "$scratch"
[ -f "$case_dir/rotain.pgm" ] && cp "$case_dir/rotain.pgm" rotain.pgm
[ -f "$case_dir/rota.in.before" ] && cp "$case_dir/rota.in.before" rota.in
if [ -f "$case_dir/setup.sh" ]; then
  # shellcheck disable=SC1091
  source "$case_dir/setup.sh" || { echo "setup.sh failed"; exit 1; }
fi
if [ -n "$SKIP" ]; then echo "skipped: $SKIP"; exit 77; fi

if [ "$AS_NOBODY" = 1 ]; then
  if [ "$(id -u)" != 0 ]; then echo "skipped: needs root to switch to nobody"; exit 77; fi
  chmod 777 "$outputs"
  chown nobody "$scratch"
  # The build folder may sit where nobody cannot reach it (under /root, say).
  cp "$program" "$outputs/anglerot"
  program=$outputs/anglerot
  PREFIX=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${PREFIX[@]}")
fi

before_sum=""
[ -e rota.in ] && [ ! -d rota.in ] && before_sum=$( (cat rota.in 2>/dev/null || echo unreadable) | sha256sum)
before_exists=0; [ -e rota.in ] && before_exists=1

case "$STDOUT" in
  closed)
    "${PREFIX[@]}" "$program" >&- 2>"$outputs/stderr" </dev/null
    status=$? ;;
  pty)
    # script(1) gives the program a terminal; its own exit status is the program's.
    printf -v command '%q ' "${PREFIX[@]}" "$program"
    script -qec "$command 2>$outputs/stderr" /dev/null </dev/null >"$outputs/stdout.raw"
    status=$?
    tr -d '\r' <"$outputs/stdout.raw" >"$outputs/stdout"
    STDOUT="$outputs/stdout" ;;
  *)
    "${PREFIX[@]}" "$program" >"$STDOUT" 2>"$outputs/stderr" </dev/null
    status=$? ;;
esac

fail=0
complain() { echo "FAIL: $*"; fail=1; }

expected_status=0
[ -f "$case_dir/expected.status" ] && expected_status=$(tr -d ' \n' <"$case_dir/expected.status")
[ "$status" = "$expected_status" ] || complain "exit status $status, expected $expected_status"

compare() {  # compare <expected file or empty> <actual file> <label>
  local expected=$1 actual=$2 label=$3
  if [ -n "$expected" ] && [ -f "$expected" ]; then
    cmp -s "$expected" "$actual" || { complain "$label differs"; diff <(od -c "$expected") <(od -c "$actual") | head -20; }
  else
    [ ! -s "$actual" ] || { complain "$label should be empty"; head -c 2000 "$actual"; }
  fi
}
if [ "$STDOUT" = "$outputs/stdout" ] && [ "$STDOUT_CHECKED_BY_CHECK_SH" = 0 ]; then
  compare "$case_dir/expected.stdout" "$outputs/stdout" "standard output"
fi
compare "$case_dir/expected.stderr" "$outputs/stderr" "standard error"

if [ -f "$case_dir/expected.rota.in" ]; then
  cmp -s "$case_dir/expected.rota.in" rota.in || { complain "rota.in differs"; od -c rota.in | head; }
elif [ "$before_exists" = 0 ]; then
  [ ! -e rota.in ] || complain "rota.in was created"
elif [ -n "$before_sum" ]; then
  after_sum=$( (cat rota.in 2>/dev/null || echo unreadable) | sha256sum)
  [ "$before_sum" = "$after_sum" ] || complain "rota.in changed"
fi

if [ -f "$case_dir/check.sh" ]; then
  STATUS=$status OUTPUTS=$outputs
  # shellcheck disable=SC1091
  ( source "$case_dir/check.sh" ) || complain "check.sh"
fi

if [ "$fail" = 0 ]; then echo "ok"; exit 0; fi
echo "--- stdout (head)"; head -c 1500 "$outputs/stdout" 2>/dev/null
echo "--- stderr"; cat "$outputs/stderr"
exit 1
