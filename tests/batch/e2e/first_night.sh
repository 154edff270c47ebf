# What a new user meets first: an empty input is an error that says so and
# leaves no file; an error comes alone, with nothing on standard output
# before it; a watched folder takes frames by their content, as a scan does.
source "$(dirname "$0")/lib.sh"
command -v convert >/dev/null || { complain "ImageMagick's convert is missing (scripts/install-deps)"; finish; }

mkdir empty notes watched
printf 'not a frame\n' >notes/readme.txt
make_slit 40 120 slit.pgm
: >empty.list
while IFS='|' read -r what message args; do
  # shellcheck disable=SC2086
  "$BATCH" --output e.csv $args >stdout 2>stderr
  expect_status $? 2 "$what"
  [ "$(tail -n 1 stderr)" = "anglerot-batch: $message" ] || complain "$what: $(cat stderr)"
  [ ! -s stdout ] || complain "$what: standard output: $(head -c 200 stdout)"
  [ ! -e e.csv ] || complain "$what: a CSV was made"
done <<'CASES'
an empty folder|nothing to measure: empty holds no frame|empty
a folder of no frames|nothing to measure: notes holds no frame|notes
two empty folders|nothing to measure: the folders given hold no frame|empty notes
an empty list|nothing to measure: the list empty.list names no frame|--from empty.list
a missing watched folder|cannot watch missing: No such file or directory|--watch missing
CASES
"$BATCH" notes 2>stderr >/dev/null
grep -q "skipped 1 file of the directories given that is not a frame of a format the batch reads: notes/readme.txt" \
  stderr || complain "the skipped file is not named: $(cat stderr)"
# To standard output as well: no header before the error.
"$BATCH" --watch missing >stdout 2>/dev/null
expect_status $? 2 "--watch missing to standard output"
[ ! -s stdout ] || complain "--watch missing: standard output: $(head -c 200 stdout)"
# An empty shard of a list that has frames is not a mistake: a header, status 0.
"$BATCH" --shard 2/2 slit.pgm >shard.csv 2>stderr
expect_status $? 0 "an empty shard"
[ "$(wc -l <shard.csv)" = 1 ] && [ ! -s stderr ] || complain "empty shard: $(cat shard.csv stderr)"

# During a watch: a PNG and a binary grey map under names of any kind get rows.
wait_for() {  # wait_for <what> <command...>: checked until it holds (bounded)
  local what=$1 i
  shift
  for i in $(seq 1200); do "$@" && return 0; sleep 0.05; done
  complain "timed out waiting for $what"
  return 1
}
has_rows() { [ "$("$CSV_DUMP" --field 1 watch.csv 2>/dev/null | tr -cd '\0' | wc -c)" = "$1" ]; }
cp slit.pgm watched/0-seed.pgm
"$BATCH" --watch watched --jobs 1 --output watch.csv 2>watch.stderr &
watcher=$!
wait_for "the seed's row" has_rows 1  # the first scan is over
convert slit.pgm -depth 16 watched/.shot.tmp && mv watched/.shot.tmp watched/shot
convert slit.pgm -depth 8 pgm:watched/raw-frame
printf 'not a frame\n' >watched/notes.txt
wait_for "rows of the PNG and the binary map" has_rows 3
kill -TERM "$watcher"
wait "$watcher"
expect_status $? 0 "watch stopped by SIGTERM"
[ "$("$CSV_DUMP" --field 1 watch.csv | tr '\0' ' ')" = "watched/0-seed.pgm watched/raw-frame watched/shot " ] ||
  complain "rows: $("$CSV_DUMP" watch.csv)"
[ "$("$CSV_DUMP" --field 2 watch.csv | tr '\0' ' ')" = "0 0 0 " ] || complain "statuses: $("$CSV_DUMP" watch.csv)"
grep -q "skipped 1 file of the directories given that is not a frame of a format the batch reads: watched/notes.txt" \
  watch.stderr || complain "the watch does not name what it left: $(cat watch.stderr)"
expect_no_scratch "first night"
finish
