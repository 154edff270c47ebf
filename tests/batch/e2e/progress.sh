# The progress line appears when standard error is a terminal (through a
# pseudo-terminal from script(1)) and never otherwise; the CSV is the same.
source "$(dirname "$0")/lib.sh"

make_image_set images 4
printf -v command '%q ' "$BATCH" --jobs 2 --output tty.csv images
script -qec "$command" /dev/null </dev/null >typescript
expect_status $? 1 "on a terminal"
tr '\r' '\n' <typescript >lines
grep -q '^6 done, 0 already done, 2 failed, 0 to go, [0-9.]*/s, 0s left' lines || { complain "no final progress line"; od -c typescript | head; }
grep -q '^0 done, 0 already done, 0 failed, 6 to go' lines || complain "no first progress line"
[ "$(tail -c 1 typescript | od -An -c | tr -d ' ')" = '\n' ] || complain "the progress line is not ended"
"$BATCH" --jobs 2 --output file.csv images 2>stderr
[ ! -s stderr ] || complain "progress written to a file: $(od -c stderr | head -3)"
expect_same_rows tty.csv file.csv "terminal and file"
# A failure message first clears the line.
printf -v command '%q ' "$BATCH" --output /dev/full images
script -qec "$command" /dev/null </dev/null >typescript
grep -aq $'^anglerot-batch: cannot write /dev/full' typescript || { complain "message on a terminal"; od -c typescript | head; }
finish
