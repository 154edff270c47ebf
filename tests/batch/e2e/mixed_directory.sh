# A directory of good and bad inputs gives exactly the rows that running
# anglerot by hand gives, failures included, and leaves the images alone.
source "$(dirname "$0")/lib.sh"

mkdir images
cp "$SOURCE/examples/rotain.pgm" images/good.pgm
make_slit 60 300 images/good-60x300.pgm
printf 'P2\n3 x\n255\n1 2 3\n' >images/bad-header.pgm
cp "$SOURCE/tests/e2e/cases/search-dark-image/rotain.pgm" images/dark.pgm
ln -s no-such-image.pgm images/dangling.pgm
printf 'P2\n3 2\n255\n1 2 3\n4 5 6\n' >images/unreadable.pgm
chmod 000 images/unreadable.pgm
mkfifo images/fifo.pgm
# A pipe's reader waits for its writer, so each batch below gets one: it opens
# once the batch's anglerot does, whichever starts first.
feed_fifo() {
  timeout 120 sh -c 'printf "P2\n"; for i in $(seq 60); do printf "1 2 3\n"; done' >images/fifo.pgm 2>/dev/null &
}
printf 'not an image\n' >images/notes.txt
chmod -R a+rX images 2>/dev/null; chmod 000 images/unreadable.pgm
chmod 777 "$WORK"
before=$(cd images && stat -c '%n %s %Y %a' good.pgm good-60x300.pgm bad-header.pgm dark.pgm unreadable.pgm)

# As nobody, so that the unreadable image is unreadable; a missing file and a
# repeated path on the command line after the directory.
feed_fifo
as_nobody "$BATCH" --jobs 1 --output out.csv images images/gone.pgm images/good.pgm 2>stderr
expect_status $? 1 "mixed batch"
# The one file of the directory that is not taken is named, with why.
echo 'anglerot-batch: skipped 1 file of the directories given that is not a frame of a format the batch reads: images/notes.txt' >expected.stderr
cmp -s expected.stderr stderr || complain "standard error is not the one skip line: $(cat stderr)"

trace='Traceback: not available; run the program under a debugger for a call trace'
# In list order (one job): the directory sorted by name, then gone.pgm.
printf '%s\r\n' \
  'file,status,angle,trials,column,diagnostic' \
  "images/bad-header.pgm,2,,,,\"At line 47 of file anglerot (Unit 27 \"\"rotain.pgm\"\") | $trace | Run-time error: Bad integer for item 2 in list input\"" \
  "images/dangling.pgm,2,,,,At line 28 of file anglerot | $trace | Run-time error: No such file or directory" \
  "images/dark.pgm,3,,,,$trace | Run-time error: No image column from column 10 on has a positive mean brightness" \
  "images/fifo.pgm,2,,,,At line 42 of file anglerot | $trace | Run-time error: Illegal seek" \
  "images/good-60x300.pgm,$(by_hand_row x images/good-60x300.pgm | cut -f 2-5 | tr '\t' ','),"  \
  'images/good.pgm,0,-1.5040143,17,30,' \
  "images/unreadable.pgm,2,,,,At line 28 of file anglerot | $trace | Run-time error: Permission denied" \
  "images/gone.pgm,2,,,,At line 28 of file anglerot | $trace | Run-time error: No such file or directory" \
  >expected.csv
if [ "$(id -u)" != 0 ]; then
  echo "not root: the unreadable image is readable here; its row is not compared"
  grep -v unreadable expected.csv >e && mv e expected.csv
  grep -av unreadable out.csv >o && mv o out.csv
fi
# The run's fields as by hand; the frame's identity after them.
[ "$(head -n 1 out.csv)" = $'file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version,range_low,range_high,fit_angle,fit_error,warnings,reason\r' ] ||
  complain "header: $(head -n 1 out.csv)"
diff <("$CSV_DUMP" --run expected.csv) <("$CSV_DUMP" --run out.csv) >rows.diff || { complain "rows differ"; head -20 rows.diff; }
# Beside each failure's diagnostic, its reason in plain words; none for a measured frame.
printf '%s\n' \
  "images/bad-header.pgm has 'x' where its height belongs" \
  'images/dangling.pgm: No such file or directory' \
  'images/dark.pgm was read, but no image column from column 10 on has a positive mean brightness' \
  'the reading of images/fifo.pgm stopped: Illegal seek' \
  '' '' \
  'cannot read images/unreadable.pgm: Permission denied' \
  'images/gone.pgm: No such file or directory' >expected.reasons
if [ "$(id -u)" != 0 ]; then grep -v unreadable expected.reasons >e && mv e expected.reasons; fi
"$CSV_DUMP" --field 17 out.csv | tr '\0' '\n' >reasons
cmp -s expected.reasons reasons || complain "reasons: $(diff expected.reasons reasons)"

# The regular images, by hand: every field the same.
for image in good.pgm good-60x300.pgm bad-header.pgm dark.pgm; do
  row=$("$CSV_DUMP" --run out.csv | grep -F "images/$image"$'\t')
  [ "$row" = "$(by_hand_row "images/$image" "images/$image")" ] || complain "$image: batch row '$row' is not what a run by hand gives"
done

after=$(cd images && stat -c '%n %s %Y %a' good.pgm good-60x300.pgm bad-header.pgm dark.pgm unreadable.pgm)
[ "$before" = "$after" ] || complain "images changed: $before / $after"
[ -p images/fifo.pgm ] && [ -L images/dangling.pgm ] || complain "the FIFO or the link was touched"
expect_no_scratch "mixed batch"

# Two jobs: the same rows, in whatever order they finish.
feed_fifo
as_nobody "$BATCH" --jobs 2 --output out2.csv images images/gone.pgm
expect_status $? 1 "two jobs"
expect_same_rows out2.csv out.csv "two jobs"
# Standard output is the default destination, with the same rows.
feed_fifo
as_nobody "$BATCH" images images/gone.pgm >out3.csv
expect_status $? 1 "to standard output"
expect_same_rows out3.csv out.csv "to standard output"
expect_no_scratch "two jobs"

# Only good images: status 0.
"$BATCH" images/good.pgm images/good-60x300.pgm >good.csv
expect_status $? 0 "good images only"
finish
