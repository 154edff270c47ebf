# On a terminal shared by the rows (standard output) and the progress line
# (standard error), each row gets a line of its own; a resumed batch counts
# what an earlier run did, apart from what it does itself.
source "$(dirname "$0")/lib.sh"

make_image_set images 4
# What a terminal shows: each line's text after its last carriage return (a
# line end's own CR aside), with the erase-to-end sequences dropped.
shown() {
  sed -e 's/\r*$//' -e 's/.*\r//' -e 's/\x1b\[K//g' "$1"
}
printf -v command '%q ' "$BATCH" --jobs 2 images
script -qec "$command" /dev/null </dev/null >typescript
expect_status $? 1 "rows and progress on one terminal"
shown typescript >lines
[ "$(grep -c '^images/' lines)" = 6 ] || complain "not every row starts its own line"
! grep -a 'to go.*images/\|images/.*to go' lines || complain "a row shares a line with the progress line"
grep -q '^6 done, 0 already done, 2 failed, 0 to go' lines || complain "no final progress line"
grep -q '^file,status' lines || complain "no header line"

# Resumed with 2 frames left, then with none.
"$BATCH" --jobs 2 --output out.csv images/bad-header.pgm images/dark.pgm images/slit-00.pgm images/slit-01.pgm
printf -v command '%q ' "$BATCH" --jobs 2 --output out.csv images
script -qec "$command" /dev/null </dev/null >typescript
tr '\r' '\n' <typescript >lines  # every drawing of the line
grep -q '^0 done, 4 already done, 0 failed, 2 to go' lines || { complain "resume: first line"; cat lines; }
grep -q '^2 done, 4 already done, 0 failed, 0 to go' lines || { complain "resume: last line"; cat lines; }
script -qec "$command" /dev/null </dev/null >typescript
tr '\r' '\n' <typescript >lines
grep -q '^0 done, 6 already done, 0 failed, 0 to go' lines || { complain "all done: $(cat lines)"; }
finish
