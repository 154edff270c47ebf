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
finish
