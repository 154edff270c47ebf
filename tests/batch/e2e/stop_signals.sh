# SIGINT, SIGTERM, SIGHUP: no new image, the running ones stopped (and
# reaped: gone when the batch has exited), their scratch directories removed,
# the rows kept; status 128 + the signal; one line says how to go on. The same
# command then completes.
source "$(dirname "$0")/lib.sh"

make_image_set images 10
"$BATCH" --jobs 2 --output straight.csv images
expect_status $? 1 "straight run"

for case in INT:130 TERM:143 HUP:129; do
  sig=${case%:*} expected=${case#*:}
  rm -rf "$WORK/sabotage" out.csv
  make_saboteur "$WORK/bin/saboteur" 5 "kill -$sig \$PPID"
  # One job: the batch cannot start anything else while the stand-in sleeps,
  # so exactly 4 images are done when the signal comes.
  command=("$BATCH" --jobs 1 --program "$WORK/bin/saboteur" --output out.csv images)
  # A script's commands may start with SIGINT ignored; the batch keeps an
  # inherited ignore, so give it the default.
  env --default-signal=INT,HUP "${command[@]}" 2>stderr
  expect_status $? "$expected" "SIG$sig"
  victim=$(cat "$WORK/sabotage/victim")
  ! kill -0 "$victim" 2>/dev/null || { complain "SIG$sig: the running child outlived the batch"; kill -9 "$victim"; }
  expect_no_scratch "SIG$sig"
  [ "$(cat stderr)" = "anglerot-batch: stopped with 8 of 12 images left; the same command again measures only those" ] ||
    complain "SIG$sig: standard error: $(cat stderr)"
  "$CSV_DUMP" out.csv >dump || complain "SIG$sig: the rows kept do not read back"
  ! grep -q $'\tsignal ' dump || complain "SIG$sig: a stopped image got a row"
  [ "$(wc -l <dump)" = 5 ] || complain "SIG$sig: $(($(wc -l <dump) - 1)) rows kept, expected 4"
  [ "$(wc -l <"$WORK/sabotage/pids")" = 5 ] || complain "SIG$sig: an image was started after the signal"
  env --default-signal=INT,HUP "${command[@]}"
  expect_status $? 1 "after SIG$sig"
  [ "$(wc -l <"$WORK/sabotage/pids")" = 13 ] || complain "SIG$sig: the rerun measured more than the 8 missing images"
  expect_same_rows out.csv straight.csv "after SIG$sig"
  [ "$(duplicated_rows out.csv)" = 0 ] || complain "SIG$sig: a row was written twice"
done

# Ctrl-C on a terminal: SIGINT reaches the batch and its children at once (the
# whole process group). The children that die of it were stopped, not
# measured: no "signal 2" row, and the rerun measures them.
rm -rf "$WORK/sabotage" out.csv
make_saboteur "$WORK/bin/saboteur" 5 'kill -INT -- -$PPID'
command=("$BATCH" --jobs 2 --program "$WORK/bin/saboteur" --output out.csv images)
env --default-signal=INT,HUP setsid -w "${command[@]}" 2>stderr  # the batch leads its own group
expect_status $? 130 "SIGINT to the process group"
[ "$(wc -l <stderr)" = 1 ] && grep -q "the same command again measures only those" stderr ||
  complain "SIGINT to the group: standard error: $(cat stderr)"
! "$CSV_DUMP" out.csv | grep -q $'\tsignal ' || complain "SIGINT to the group: a stopped image got a row"
expect_no_scratch "SIGINT to the group"
env --default-signal=INT,HUP "${command[@]}"
expect_status $? 1 "after SIGINT to the group"
expect_same_rows out.csv straight.csv "after SIGINT to the group"
finish
