# With --run-program, rota.in lives in the frame's scratch folder, the
# batch's own storage. Its opening or closing refused once: the frame is
# measured again and its row is the straight run's. Refused on every run (a
# full disk): measured again once, and the row is what a run by hand gives.
# The frame's own copy refused: never measured again. A write to rota.in
# refused stops the batch. Another frame is measured once, unless the batch stopped.
# Needs a build whose system-call seam injects faults (ANGLEROT_FAULTS).
source "$(dirname "$0")/lib.sh"

mkdir images probe
make_slit 60 300 images/a.pgm
make_slit 80 240 images/b.pgm
cp images/a.pgm probe/rotain.pgm
(cd probe && ANGLEROT_FAULT_CALL=open ANGLEROT_FAULT_AT=1 "$ANGLEROT" >/dev/null 2>&1)
if [ $? = 0 ]; then
  echo "skipped: this build injects no faults"
  exit 77
fi

# A stand-in for anglerot: logs each run by its frame, and gives a.pgm's runs
# the case's fault, on its first run only (once) or on every run (always).
cat >fault-program <<SCRIPT
#!/bin/bash
frame=b
cmp -s rotain.pgm "$WORK/images/a.pgm" && frame=a
echo \$frame >>"$WORK/runs"
if [ \$frame = a ] && { [ "\$CASE_WHEN" = always ] || mkdir "$WORK/faulted" 2>/dev/null; }; then
  export ANGLEROT_FAULT_CALL=\$CASE_CALL ANGLEROT_FAULT_AT=\$CASE_AT ANGLEROT_FAULT_ERRNO=\$CASE_ERRNO
fi
exec "$ANGLEROT"
SCRIPT
chmod 755 fault-program

"$BATCH" --program "$WORK/fault-program" --jobs 1 --output straight.csv images
expect_status $? 0 "straight run"

# The program's second open is rota.in's (line 127), its first the frame's
# copy (line 28); its second close is rota.in's (line 129), its first write
# rota.in's record (line 128).
# case | call | nth | errno | when | batch's status | runs of a, of b | a's row
while IFS='|' read -r name call at errno when status runs_a runs_b row; do
  rm -rf runs faulted out.csv
  CASE_CALL=$call CASE_AT=$at CASE_ERRNO=$errno CASE_WHEN=$when \
    "$BATCH" --program "$WORK/fault-program" --jobs 1 --output out.csv images 2>stderr
  expect_status $? "$status" "$name"
  [ "$(grep -c '^a$' runs)" = "$runs_a" ] || complain "$name: a.pgm run $(grep -c '^a$' runs) times, not $runs_a"
  [ "$(grep -c '^b$' runs)" = "$runs_b" ] || complain "$name: b.pgm run $(grep -c '^b$' runs) times, not $runs_b"
  case $row in
    straight)
      expect_same_rows out.csv straight.csv "$name" ;;
    by-hand)
      got=$("$CSV_DUMP" --run out.csv | grep "^images/a.pgm"$'\t')
      want=$(ANGLEROT_FAULT_CALL=$call ANGLEROT_FAULT_AT=$at ANGLEROT_FAULT_ERRNO=$errno \
        by_hand_row images/a.pgm images/a.pgm)
      [ "$got" = "$want" ] || complain "$name: a.pgm's row is not a run by hand's: $got"
      [ "$(cut -f2 <<<"$want")" = 2 ] || complain "$name: the fault did not fail a run by hand: $want"
      diff <(rows out.csv | grep -v '^images/a.pgm') <(rows straight.csv | grep -v '^images/a.pgm') >/dev/null ||
        complain "$name: another row changed" ;;
    none)
      grep -q "could not hand over the result of images/a.pgm" stderr || complain "$name: $(cat stderr)" ;;
  esac
  expect_no_scratch "$name"
done <<'CASES'
rota.in not opened once|open|2|EIO|once|0|2|1|straight
rota.in not closed once|close|2|EIO|once|0|2|1|straight
rota.in never opened|open|2|ENOSPC|always|1|2|1|by-hand
rota.in never closed|close|2|EIO|always|1|2|1|by-hand
the frame's copy not opened|open|1|EIO|once|1|1|1|by-hand
rota.in's record not written|write|1|ENOSPC|once|2|1|0|none
CASES
finish
