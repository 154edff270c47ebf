# A measured row without its assessment (the worker could not make it, its
# memory refused, or an older batch could not keep it) is measured again by
# the next run, as a row without its fingerprint is, and the file ends up
# with the straight run's rows.
source "$(dirname "$0")/lib.sh"

mkdir images
make_slit 60 300 images/a.pgm
make_slit 80 240 images/b.pgm
"$BATCH" --jobs 1 --output out.csv images
expect_status $? 0 "straight run"
cp out.csv straight.csv
# b's range, fit and warnings emptied, as the batch writes the row then.
awk 'BEGIN { FS = OFS = "," } index($0, "images/b.pgm,") == 1 { for (i = 12; i <= 16; i++) $i = "" } { print }' \
  straight.csv >out.csv
cmp -s out.csv straight.csv && complain "the fixture did not empty b's assessment"
"$BATCH" --jobs 1 --output out.csv images 2>stderr
expect_status $? 0 "run after the lost assessment"
expect_same_rows out.csv straight.csv "run after the lost assessment"
[ "$(duplicated_rows out.csv)" = 0 ] || complain "b's row doubled"
# A complete file is left alone.
cp out.csv before.csv
"$BATCH" --jobs 1 --output out.csv images 2>stderr
cmp -s out.csv before.csv || complain "a complete file was changed"
expect_no_scratch "lost assessment"
finish
