# Shared set-up of the end-to-end cases of anglerot-batch; sourced by each.
# Arguments: BATCH ANGLEROT CSV_DUMP FD_PROBE MAKE_EXAMPLE SOURCE_DIR
# The programs are copied to $WORK/bin (reachable by nobody; the batch finds
# anglerot beside itself there). TMPDIR is private, so that what the batch
# leaves in it can be checked.
set -u
SOURCE=$6
WORK=$(mktemp -d "${TMPDIR:-/tmp}/anglerot-batch-e2e.XXXXXX")
chmod 755 "$WORK"
mkdir "$WORK/bin"
cp "$1" "$WORK/bin/anglerot-batch"
cp "$2" "$WORK/bin/anglerot"
BATCH=$WORK/bin/anglerot-batch
ANGLEROT=$WORK/bin/anglerot
CSV_DUMP=$3
FD_PROBE=$4
MAKE_EXAMPLE=$5
export TMPDIR=$WORK/tmp
mkdir -m 1777 "$TMPDIR"
cleanup() { chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
cd "$WORK"

fail=0
complain() { echo "FAIL: $*"; fail=1; }
finish() {
  if [ "$fail" = 0 ]; then echo ok; exit 0; fi
  exit 1
}
expect_status() {  # expect_status <actual> <expected> <what>
  [ "$1" = "$2" ] || complain "$3: exit status $1, expected $2"
}
scratch_left() { ls -A "$TMPDIR"; }
expect_no_scratch() {
  [ -z "$(scratch_left)" ] || complain "$1: left in TMPDIR: $(scratch_left | head -5 | tr '\n' ' ')"
}
# Rows of a CSV in the dump form, header first then sorted: equal dumps mean
# equal sets of rows.
rows() { "$CSV_DUMP" --sorted "$1"; }
expect_same_rows() {  # expect_same_rows <csv> <reference csv> <what>
  diff <(rows "$1") <(rows "$2") >"$WORK/rows.diff" || { complain "$3: rows differ"; head -20 "$WORK/rows.diff"; }
}
# The number of rows of a CSV whose file field occurs more than once.
duplicated_rows() { "$CSV_DUMP" --field 1 "$1" | sort -z | uniq -zd | tr -cd '\0' | wc -c; }

# Images of a tilted slit, as the example generator makes them.
make_slit() {  # make_slit <width> <height> <path>
  "$MAKE_EXAMPLE" "$1" "$2" >"$3"
}
# Run as nobody when root (the permission cases need it).
as_nobody() {
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi
}

# How the program's column and count records start, in its own texts; the
# values of the lines of standard input that start so, leading blanks dropped.
COLUMN_RECORD=$("$CSV_DUMP" --record-label column)
COUNT_RECORD=$("$CSV_DUMP" --record-label count)
record_value() {  # record_value <start>
  awk -v start="$1" 'index($0, start) == 1 { v = substr($0, length(start) + 1); sub(/^ +/, "", v); print v }'
}

# What a person gets running anglerot by hand with a copy of the image as
# rotain.pgm in a fresh directory, as a row in the dump form.
by_hand_row() {  # by_hand_row <path as given> <image>
  local dir status angle trials column diag
  dir=$(mktemp -d "$WORK/by-hand.XXXXXX")
  cp "$2" "$dir/rotain.pgm"
  (cd "$dir" && "$ANGLEROT" >stdout 2>stderr)
  status=$?
  angle=""; [ -f "$dir/rota.in" ] && angle=$(head -n 1 "$dir/rota.in" | sed 's/^ //')
  column=$(record_value "$COLUMN_RECORD" <"$dir/stdout" | head -n 1)
  trials=$(tail -n 1 "$dir/stdout" | record_value "$COUNT_RECORD")
  diag=$(sed ':a;N;$!ba;s/\n/ | /g' "$dir/stderr")
  rm -rf "$dir"
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$status" "$angle" "$trials" "$column" "$diag"
}

# A set of images of several sizes, two of which fail.
make_image_set() {  # make_image_set <folder> <count>
  local i
  mkdir -p "$1"
  for ((i = 0; i < $2; i++)); do make_slit $((30 + 7 * (i % 9))) $((100 + 37 * i)) "$1/slit-$(printf %02d "$i").pgm"; done
  printf 'P2\n3 x\n' >"$1/bad-header.pgm"
  cp "$SOURCE/tests/e2e/cases/search-dark-image/rotain.pgm" "$1/dark.pgm"
}

# A stand-in for anglerot that does something to the batch at the N-th start
# (counted over all runs, once), then carries on as anglerot. It logs the pid
# of every start, so that the test can wait for each one to be gone.
make_saboteur() {  # make_saboteur <path> <N> <action...>
  local path=$1 at=$2
  shift 2
  mkdir -p "$WORK/sabotage"
  cat >"$path" <<SCRIPT
#!/bin/bash
echo \$\$ >>"$WORK/sabotage/pids"
if [ "\$(wc -l <"$WORK/sabotage/pids")" -ge $at ] && mkdir "$WORK/sabotage/done" 2>/dev/null; then
  echo \$\$ >"$WORK/sabotage/victim"
  $*
  exec sleep 300
fi
exec "$ANGLEROT"
SCRIPT
  chmod 755 "$path"
}
# Waits until every process the saboteur logged has ended; a process that
# outlives its batch holds this up until the case's time limit fails it.
wait_for_logged_processes() {
  local pid
  for pid in $(cat "$WORK/sabotage/pids"); do tail --pid="$pid" -f /dev/null; done
}
