#!/usr/bin/env bash
# Runs the program on one case of tests/e2e/cases exactly as tests/e2e/run_case.sh
# does (its setup.sh, PREFIX, STDOUT, AS_NOBODY, SKIP, check.sh), but keeps what
# happened instead of judging it, for compare_builds.py to set two builds side by side.
#
#   capture_case.sh CASE_DIR PROGRAM OUT_DIR
#
# OUT_DIR receives: status, stdout (when it went to a file or a terminal) or
# stdout.where, stderr, rota.in.kind and rota.in (its bytes when it is a file),
# files (what the scratch directory holds afterwards), check (check.sh's status
# and output), or skipped.
set -u
case_dir=$(cd "$1" && pwd)
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3
mkdir -p "$out"
out=$(cd "$out" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/anglerot-compare-case.XXXXXX")
outputs=$(mktemp -d "${TMPDIR:-/tmp}/anglerot-compare-out.XXXXXX")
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
  source "$case_dir/setup.sh" || { echo "setup.sh failed" >"$out/setup-failed"; exit 0; }
fi
if [ -n "$SKIP" ]; then printf '%s\n' "$SKIP" >"$out/skipped"; exit 0; fi

if [ "$AS_NOBODY" = 1 ]; then
  if [ "$(id -u)" != 0 ]; then echo "needs root to switch to nobody" >"$out/skipped"; exit 0; fi
  chmod 777 "$outputs"
  chown nobody "$scratch"
  cp "$program" "$outputs/anglerot"
  program=$outputs/anglerot
  PREFIX=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${PREFIX[@]}")
fi

case "$STDOUT" in
  closed)
    "${PREFIX[@]}" "$program" >&- 2>"$outputs/stderr" </dev/null
    status=$? ;;
  pty)
    # The terminal's bytes as they came, carriage returns included.
    printf -v command '%q ' "${PREFIX[@]}" "$program"
    script -qec "$command 2>$outputs/stderr" /dev/null </dev/null >"$outputs/stdout"
    status=$?
    STDOUT="$outputs/stdout" ;;
  *)
    "${PREFIX[@]}" "$program" >"$STDOUT" 2>"$outputs/stderr" </dev/null
    status=$? ;;
esac

echo "$status" >"$out/status"
if [ "$STDOUT" = "$outputs/stdout" ]; then cp "$outputs/stdout" "$out/stdout"; else echo "$STDOUT" >"$out/stdout.where"; fi
cp "$outputs/stderr" "$out/stderr"

if [ -L rota.in ]; then
  echo "symbolic link to $(readlink rota.in)" >"$out/rota.in.kind"
elif [ -d rota.in ]; then
  echo "directory, mode $(stat -c %a rota.in)" >"$out/rota.in.kind"
elif [ -f rota.in ]; then
  echo "file, mode $(stat -c %a rota.in)" >"$out/rota.in.kind"
  cp rota.in "$out/rota.in"
elif [ -e rota.in ]; then
  echo "$(stat -c %F rota.in)" >"$out/rota.in.kind"
else
  echo "absent" >"$out/rota.in.kind"
fi

# Nothing else may appear or change: names, kinds, modes, sizes, and the bytes
# of the small files (the 1 GB sparse input is only sized).
for f in .* *; do
  case "$f" in .|..) continue ;; esac
  [ -e "$f" ] || [ -L "$f" ] || continue
  line="$f $(stat -c '%F %a %s' "$f")"
  if [ -f "$f" ] && [ ! -L "$f" ] && [ "$(stat -c %s "$f")" -le 10000000 ]; then
    line="$line $(sha256sum <"$f" | cut -c1-16)"
  fi
  echo "$line"
done >"$out/files"

if [ -f "$case_dir/check.sh" ]; then
  STATUS=$status OUTPUTS=$outputs
  # shellcheck disable=SC1091
  ( source "$case_dir/check.sh" ) >"$out/check" 2>&1
  echo "check.sh status $?" >>"$out/check"
fi
exit 0
