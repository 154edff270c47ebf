# The batch never opens a user's frame for writing, though the program opens
# rotain.pgm read-write whenever its permissions allow, nor does its report:
# inotify sees every frame opened and closed, never a close after writing nor
# a change.
source "$(dirname "$0")/lib.sh"

make_image_set frames 5
chmod 666 frames/*  # writable by anyone: the program would open them read-write
cp -a frames frames.before
inotifywait -m -r --format '%e %w%f' -e open,close_write,close_nowrite,modify,attrib frames >events 2>watch.log &
watcher=$!
# Bounded wait on the watcher's own word that it watches.
for _ in $(seq 600); do grep -q "Watches established" watch.log && break; sleep 0.05; done
grep -q "Watches established" watch.log || complain "inotifywait did not start"

"$BATCH" --jobs 2 --output out.csv --report page.html frames  # the report reads every frame again
expect_status $? 1 "batch"
# Every frame read shows its close; wait for the watcher to have them all.
for _ in $(seq 600); do
  [ "$(grep -c '^CLOSE_NOWRITE' events)" -ge 7 ] && break
  sleep 0.05
done
kill "$watcher"
wait "$watcher" 2>/dev/null
for f in frames/*; do
  grep -q "^OPEN $f\$" events || complain "$f: never seen opened (the watch shows nothing)"
done
! grep -E '^(CLOSE_WRITE|MODIFY|ATTRIB)' events || complain "a frame was opened for writing or changed"
diff -r frames frames.before >/dev/null || complain "frames changed"

# A frame its reader may only write. By hand the program opens it write-only
# and fails on its first read; the batch's row says the same, and the batch
# never opens it at all. Only root can make nobody such a reader.
if [ "$(id -u)" = 0 ]; then
  mkdir -m 777 only-write out
  cp frames.before/"$(ls frames.before | head -n 1)" only-write/frame.pgm
  chmod 222 only-write/frame.pgm
  chmod 777 out
  inotifywait -m --format '%e %w%f' -e open,close_write,close_nowrite,modify only-write/frame.pgm >events2 2>watch2.log &
  watcher=$!
  for _ in $(seq 600); do grep -q "Watches established" watch2.log && break; sleep 0.05; done
  grep -q "Watches established" watch2.log || complain "inotifywait did not start (write-only frame)"
  (cd out && as_nobody "$BATCH" --output rows.csv ../only-write/frame.pgm)
  expect_status $? 1 "write-only frame"
  kill "$watcher"
  wait "$watcher" 2>/dev/null
  [ ! -s events2 ] || complain "the write-only frame was opened: $(tr '\n' ' ' <events2)"
  # The program by hand, as nobody, on the same file.
  mkdir -m 777 by-hand
  ln -s "$WORK/only-write/frame.pgm" by-hand/rotain.pgm
  (cd by-hand && as_nobody "$ANGLEROT" >stdout 2>stderr)
  by_hand_status=$?
  by_hand=$(printf '%s\t%s\t\t\t\t%s' ../only-write/frame.pgm "$by_hand_status" "$(sed ':a;N;$!ba;s/\n/ | /g' by-hand/stderr)")
  [ "$by_hand_status" = 2 ] || complain "by hand, the write-only frame gave status $by_hand_status"
  row=$("$CSV_DUMP" --run out/rows.csv | tail -n 1)
  [ "$row" = "$by_hand" ] || complain "write-only frame: batch row '$row', by hand '$by_hand'"
fi
finish
