# A CSV that cannot be written, a list that cannot be read, a program that
# cannot run: the batch stops at once with one line and status 2, leaving no
# child and no scratch directory. Usage errors: one line, status 64.
source "$(dirname "$0")/lib.sh"

make_image_set images 6
one_line_with() {  # one_line_with <stderr file> <text> <what>
  [ "$(wc -l <"$1")" = 1 ] && grep -q -- "$2" "$1" || complain "$3: expected one line with '$2', got: $(cat "$1")"
}

"$BATCH" --output /dev/full images 2>stderr
expect_status $? 2 "--output /dev/full"
one_line_with stderr "cannot write /dev/full: No space left on device" "--output /dev/full"
"$BATCH" images >/dev/full 2>stderr
expect_status $? 2 "standard output on /dev/full"
one_line_with stderr "cannot write standard output: No space left on device" "standard output on /dev/full"
"$BATCH" images >&- 2>stderr
expect_status $? 2 "standard output closed"
one_line_with stderr "standard output is closed" "standard output closed"
"$BATCH" images 2>stderr | true
expect_status "${PIPESTATUS[0]}" 2 "standard output a pipe without reader"
one_line_with stderr "Broken pipe" "standard output a pipe without reader"
mkdir out-dir
"$BATCH" --output out-dir images 2>stderr
expect_status $? 2 "--output a directory"
one_line_with stderr "cannot open out-dir: Is a directory" "--output a directory"
printf 'name,size\r\nx,1\r\n' >foreign.csv
cp foreign.csv foreign.before
"$BATCH" --output foreign.csv images 2>stderr
expect_status $? 2 "--output someone else's CSV"
one_line_with stderr "foreign.csv is not a CSV of anglerot-batch: line 1 is 'name,size', not its header" "--output someone else's CSV"
cmp -s foreign.csv foreign.before || complain "someone else's CSV was changed"

# The file fills up after a few rows (a file-size limit): the batch ends at
# that row, and the next run cuts the torn row and completes. The frames are
# smaller than the limit: each is copied for its measurement under it too.
mkdir tiny
for i in 1 2 3 4 5 6 7 8 9; do printf 'P2\n%d x\n' "$i" >"tiny/t-$i.pgm"; done
make_saboteur "$WORK/bin/logger" 1000 true
"$BATCH" --jobs 1 --output straight.csv tiny
prlimit --fsize=300 "$BATCH" --jobs 2 --program "$WORK/bin/logger" --output limited.csv tiny 2>stderr
expect_status $? 2 "file-size limit"
one_line_with stderr "cannot write limited.csv: File too large" "file-size limit"
for pid in $(cat "$WORK/sabotage/pids"); do
  ! kill -0 "$pid" 2>/dev/null || complain "file-size limit: a child outlived the batch"
done
[ "$(wc -l <"$WORK/sabotage/pids")" -lt 8 ] || complain "file-size limit: the batch went on after the failure"
"$BATCH" --jobs 1 --output limited.csv tiny 2>/dev/null
expect_status $? 1 "after the file-size limit"
expect_same_rows limited.csv straight.csv "after the file-size limit"

if [ "$(id -u)" = 0 ]; then
  mkdir -m 555 read-only-dir
  chmod 755 "$WORK"
  as_nobody "$BATCH" --output read-only-dir/out.csv images 2>stderr
  expect_status $? 2 "--output in a read-only directory"
  one_line_with stderr "cannot open read-only-dir/out.csv: Permission denied" "--output in a read-only directory"
  mkdir -m 700 closed-dir
  as_nobody "$BATCH" closed-dir 2>stderr
  expect_status $? 2 "a directory nobody may list"
  one_line_with stderr "cannot list directory closed-dir: Permission denied" "a directory nobody may list"
else
  echo "not root: the permission cases are skipped"
fi
"$BATCH" --from no-such-list 2>stderr
expect_status $? 2 "--from a missing file"
one_line_with stderr "cannot read the list no-such-list: No such file or directory" "--from a missing file"
"$BATCH" --from images 2>stderr
expect_status $? 2 "--from a directory"
one_line_with stderr "cannot read the list images: Is a directory" "--from a directory"
"$BATCH" --program "$WORK/no-such-program" images 2>stderr >/dev/null
expect_status $? 2 "--program missing"
one_line_with stderr "cannot run $WORK/no-such-program: No such file or directory" "--program missing"
expect_no_scratch "batch failures"

while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$BATCH" $args >stdout 2>stderr
  expect_status $? 64 "usage: $args"
  one_line_with stderr "$message" "usage: $args"
  [ ! -s stdout ] || complain "usage: $args: wrote to standard output"
done <<'CASES'
--jobs 0 images|--jobs takes a whole number from 1 to 4096, not '0'
--jobs two images|--jobs takes a whole number from 1 to 4096, not 'two'
--jobs 2.5 images|--jobs takes a whole number from 1 to 4096, not '2.5'
--jobs -1 images|--jobs takes a whole number from 1 to 4096, not '-1'
--watch w --report-interval 0.5|--report-interval takes a whole number from 1 to 86400, not '0.5'
--report-interval 5 images|--report-interval applies to --watch
--watch w images|give PATH arguments, --from or --watch, one of them
--watch w --shard 1/2|--watch takes neither --shard nor --recursive
--shard 0/3 images|--shard K/N needs 1 <= K <= N
--shard 4/3 images|--shard K/N needs 1 <= K <= N
--shard 1 images|--shard takes K/N
--shard 1/x images|--shard takes K/N
--bogus images|--bogus
|no images: give PATH arguments, --from FILE or --watch DIR
--from list images|give PATH arguments, --from or --watch, one of them
--null images|--null applies to a --from list
--output|--output
CASES

"$BATCH" --help >stdout 2>stderr
expect_status $? 0 "--help"
grep -q -- '--shard' stdout && [ ! -s stderr ] || complain "--help"
version=$(sed -n 's/^project(anglerot VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
[ "$("$BATCH" --version)" = "anglerot-batch $version" ] || complain "--version: $("$BATCH" --version), project $version"
finish
