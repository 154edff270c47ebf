# --watch: an instrument writes frames slowly, in pieces, or under a hidden
# name then renamed in, and rewrites one. Each complete frame is measured
# once (never half-written), the rewritten one again with its row replaced;
# SIGTERM stops the watch with every row kept, in name order, and the page
# written; the same command again measures only what is new.
source "$(dirname "$0")/lib.sh"

mkdir incoming versions
make_slit 30 100 versions/seed.pgm
make_slit 40 120 versions/a1.pgm
make_slit 50 140 versions/a2.pgm
make_slit 36 110 versions/b.pgm
make_slit 44 130 versions/c.pgm
make_slit 34 105 versions/d.pgm
cp versions/seed.pgm incoming/0-seed.pgm
# The stand-in logs the bytes of every frame it is given.
cat >"$WORK/bin/recorder" <<SCRIPT
#!/bin/bash
md5sum <rotain.pgm | cut -d' ' -f1 >>"$WORK/measured"
exec "$ANGLEROT"
SCRIPT
chmod 755 "$WORK/bin/recorder"
touch "$WORK/measured"

# wait_for <what> <command...>: a condition, checked until it holds (bounded).
wait_for() {
  local what=$1 i
  shift
  for i in $(seq 1200); do "$@" && return 0; sleep 0.05; done
  complain "timed out waiting for $what"
  return 1
}
row_hash() { "$CSV_DUMP" watch.csv 2>/dev/null | grep -F "incoming/$1"$'\t' | cut -f 10; }
has_rows() { [ "$("$CSV_DUMP" --field 1 watch.csv 2>/dev/null | tr -cd '\0' | wc -c)" = "$1" ]; }
hash_is() { [ -n "$(row_hash "$1")" ] && [ "$(row_hash "$1")" = "$2" ]; }
write_in_pieces() {  # write_in_pieces <source> <destination>: one open, four writes, a pause after each
  local size piece
  size=$(stat -c %s "$1")
  piece=$(((size + 3) / 4))
  exec 3>"$2"
  for i in 0 1 2 3; do
    tail -c +$((i * piece + 1)) "$1" | head -c "$piece" >&3
    sleep 0.2
  done
  exec 3>&-
}

command=("$BATCH" --watch incoming --jobs 2 --program "$WORK/bin/recorder" --output watch.csv --report page.html
         --report-interval 1)
"${command[@]}" 2>watch.stderr &
watcher=$!
# The seed's row: the folder is scanned, and watched since before the scan.
wait_for "the seed's row" has_rows 1
write_in_pieces versions/a1.pgm incoming/a.pgm
cp versions/b.pgm incoming/.b.pgm.part && mv incoming/.b.pgm.part incoming/b.pgm
write_in_pieces versions/c.pgm incoming/c.pgm
printf 'not a frame\n' >incoming/notes.txt
wait_for "rows of a, b and c" has_rows 4
a1_hash=$(row_hash a.pgm)
write_in_pieces versions/a2.pgm incoming/a.pgm  # the instrument rewrites a frame
wait_for "a's row replaced" eval '[ -n "$(row_hash a.pgm)" ] && [ "$(row_hash a.pgm)" != "$a1_hash" ]'
kill -TERM "$watcher"
wait "$watcher"
expect_status $? 0 "watch stopped by SIGTERM"
grep -q "stopped watching incoming" watch.stderr || complain "no word on the stop: $(cat watch.stderr)"

# Only complete frames were measured, each version once.
expected=$(for v in seed a1 b c a2; do md5sum <versions/$v.pgm | cut -d' ' -f1; done | sort)
[ "$(sort "$WORK/measured")" = "$expected" ] || complain "measured: $(cat "$WORK/measured")"
# The rows: one a frame, in name order, each as a run by hand of its last bytes.
[ "$("$CSV_DUMP" --field 1 watch.csv | tr '\0' ' ')" = "incoming/0-seed.pgm incoming/a.pgm incoming/b.pgm incoming/c.pgm " ] ||
  complain "rows: $("$CSV_DUMP" watch.csv)"
for f in 0-seed a b c; do
  [ "$("$CSV_DUMP" --run watch.csv | grep -F "incoming/$f.pgm"$'\t')" = "$(by_hand_row "incoming/$f.pgm" "incoming/$f.pgm")" ] ||
    complain "$f: row differs from a run by hand"
done
grep -q 'incoming/c.pgm' page.html || complain "the page does not show the last frame"
expect_no_scratch "watch"

# Again: the frames there are done; a new one moved in is measured once. A
# background job starts with SIGINT ignored, which the batch keeps: give it
# the default, as a terminal would.
env --default-signal=INT "${command[@]}" 2>/dev/null &
watcher=$!
cp versions/d.pgm incoming/.d.tmp && mv incoming/.d.tmp incoming/d.pgm
wait_for "d's row" has_rows 5
kill -INT "$watcher"
wait "$watcher"
expect_status $? 0 "second watch stopped by SIGINT"
[ "$(wc -l <"$WORK/measured")" = 6 ] || complain "second watch measured again: $(wc -l <"$WORK/measured") runs"
[ "$(duplicated_rows watch.csv)" = 0 ] || complain "a frame has two rows"
finish
