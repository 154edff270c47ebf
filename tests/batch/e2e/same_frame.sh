# A frame is one row however its path is spelled (relative, ./, absolute,
# through a link to its folder); a frame whose bytes changed is measured again
# and its row replaced in place; a failed row stays failed until
# --retry-failed; a CSV from before the fingerprints is refused untouched.
source "$(dirname "$0")/lib.sh"

make_image_set night 4
make_saboteur "$WORK/bin/logger" 100000 true  # never acts: only logs each start
starts() { wc -l <"$WORK/sabotage/pids"; }
run() { "$BATCH" --jobs 2 --program "$WORK/bin/logger" --output out.csv "$@"; }
ln -s night link-to-night

run night
expect_status $? 1 "first run"
first=$(starts)
[ "$first" = 6 ] || complain "first run: $first starts for 6 frames"
for spelling in ./night "$WORK/night" link-to-night/ night/../night; do
  run "$spelling" 2>stderr
  expect_status $? 1 "again as $spelling"
  [ "$(starts)" = "$first" ] || complain "again as $spelling: measured again"
  [ "$(($("$CSV_DUMP" out.csv | wc -l) - 1))" = 6 ] || complain "again as $spelling: $("$CSV_DUMP" out.csv | wc -l) lines"
done
# The rows keep the spelling of the run that measured them.
[ "$("$CSV_DUMP" --field 1 out.csv | tr '\0' '\n' | grep -vc '^night/')" = 0 ] || complain "a row's file was respelled"

# Re-exported: slit-01 gets other bytes, of another size; slit-02 the same
# size with one byte changed. Both are measured again, nothing else.
cp out.csv before.csv
make_slit 44 160 night/slit-01.pgm
size=$(stat -c %s night/slit-02.pgm)
sed -i "\$ y/0123456789/1234567890/" night/slit-02.pgm
[ "$(stat -c %s night/slit-02.pgm)" = "$size" ] || complain "fixture: size changed"
run ./night
expect_status $? 1 "changed frames"
[ "$(starts)" = $((first + 2)) ] || complain "changed frames: $(($(starts) - first)) starts for 2 changed frames"
[ "$(duplicated_rows out.csv)" = 0 ] || complain "changed frames: a frame has two rows"
for f in slit-01 slit-02; do
  row=$("$CSV_DUMP" --run out.csv | grep -F "night/$f.pgm"$'\t')
  [ "$(echo "$row" | cut -f 2-)" = "$(by_hand_row x "night/$f.pgm" | cut -f 2-)" ] || complain "$f: row is not the new bytes' one: $row"
  old_hash=$("$CSV_DUMP" before.csv | grep -F "night/$f.pgm"$'\t' | cut -f 10)
  new_hash=$("$CSV_DUMP" out.csv | grep -F "night/$f.pgm"$'\t' | cut -f 10)
  [ "$old_hash" != "$new_hash" ] && [[ "$new_hash" =~ ^xxh3:[0-9a-f]{16}$ ]] || complain "$f: hash $old_hash then $new_hash"
done
# In input order, the replaced rows in their places (spelled as this run was).
[ "$("$CSV_DUMP" --field 7 out.csv | tr '\0' '\n')" = "$("$CSV_DUMP" --field 7 before.csv | tr '\0' '\n')" ] ||
  { complain "changed frames: rows moved"; "$CSV_DUMP" before.csv; "$CSV_DUMP" out.csv; }

# A failed row (a run killed by signal 9) is kept, and the batch says so,
# until --retry-failed measures it again.
make_saboteur "$WORK/bin/killed" 1 'kill -9 $$'
"$BATCH" --program "$WORK/bin/killed" --output failed.csv night/slit-00.pgm
expect_status $? 1 "killed run"
[ "$("$CSV_DUMP" --field 2 failed.csv | tr '\0' '\n')" = "-9" ] || complain "killed run: $("$CSV_DUMP" failed.csv)"
"$BATCH" --output failed.csv night/slit-00.pgm
expect_status $? 1 "without --retry-failed"
[ "$("$CSV_DUMP" --field 2 failed.csv | tr '\0' '\n')" = "-9" ] || complain "the failed row was measured again"
"$BATCH" --retry-failed --output failed.csv night/slit-00.pgm
expect_status $? 0 "--retry-failed"
[ "$("$CSV_DUMP" --run failed.csv | tail -n 1 | cut -f 2-)" = "$(by_hand_row x night/slit-00.pgm | cut -f 2-)" ] ||
  complain "--retry-failed: $("$CSV_DUMP" failed.csv)"

# A CSV of the earlier form: refused, left as it was, no frame measured.
printf 'file,status,angle,trials,column,diagnostic\r\nnight/slit-00.pgm,0,1.,1,10,\r\n' >old.csv
cp old.csv old.before
before=$(starts)
"$BATCH" --program "$WORK/bin/logger" --output old.csv night 2>stderr
expect_status $? 2 "earlier CSV"
[ "$(wc -l <stderr)" = 1 ] && grep -q "old.csv was written by an earlier anglerot-batch.*give a new --output" stderr ||
  complain "earlier CSV: $(cat stderr)"
cmp -s old.csv old.before && [ "$(starts)" = "$before" ] || complain "earlier CSV: changed, or frames measured"
expect_no_scratch "same frame"
finish
