# A worker killed with SIGKILL in the middle of a frame costs that frame's
# row only: the row says the signal, a fresh worker measures the rest, and
# the batch ends as it always does. The frame is a pipe the worker waits on,
# so the kill lands while it is measuring, whatever the machine's speed.
source "$(dirname "$0")/lib.sh"

make_image_set images 4
"$BATCH" --jobs 1 --output reference.csv images
expect_status $? 1 "run without the pipe"

fifo=$WORK/images/slit-01b.pgm
mkfifo "$fifo"
# Held open for reading and writing, never written: the worker's read of the
# frame waits for as long as the test likes.
exec 3<>"$fifo"
"$BATCH" --jobs 1 --output out.csv images 2>stderr &
batch=$!

# The worker measuring the pipe is the batch's child that has it open.
victim=
for _ in $(seq 1200); do
  for pid in $(pgrep -P "$batch"); do
    for fd in /proc/"$pid"/fd/*; do
      [ "$(readlink "$fd" 2>/dev/null)" = "$fifo" ] && victim=$pid
    done
  done
  [ -n "$victim" ] && break
  kill -0 "$batch" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$victim" ]; then
  complain "no worker ever opened the pipe"
  kill -9 "$batch" 2>/dev/null
fi
[ -n "$victim" ] && kill -9 "$victim"
wait "$batch"
expect_status $? 1 "run with the worker killed"
exec 3>&-

[ -z "$(cat stderr)" ] || complain "standard error: $(cat stderr)"
expect_no_scratch "after the kill"
killed_row=$(rows out.csv | grep -F "slit-01b.pgm")
[ "$(printf '%s' "$killed_row" | cut -f2)" = "-9" ] || complain "the pipe's row: $killed_row"
# Every other frame, before and after the kill, measured as without the pipe.
diff <(rows out.csv | grep -vF "slit-01b.pgm") <(rows reference.csv) >rows.diff ||
  { complain "the other rows differ"; head -20 rows.diff; }
finish
