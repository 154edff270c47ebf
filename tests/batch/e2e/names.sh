# Any file name round-trips through the CSV: commas, quotes, blanks, line
# feeds, carriage returns, a leading dash, bytes that are not UTF-8.
source "$(dirname "$0")/lib.sh"

mkdir images
names=(
  'comma,in,name.pgm'
  'quote"in"name.pgm'
  '"quoted".pgm'
  ' blank at start and end .pgm'
  $'line\nfeed.pgm'
  $'carriage\rreturn.pgm'
  $'crlf\r\n.pgm'
  '-leading-dash.pgm'
  $'latin1-\xe9t\xe9.pgm'
  $'broken-utf8-\xc3\x28-\xff.pgm'
  'plain.pgm'
)
for n in "${names[@]}"; do cp "$SOURCE/examples/rotain.pgm" "images/$n"; done

"$BATCH" --output out.csv images >/dev/null
expect_status $? 0 "awkward names"
"$CSV_DUMP" out.csv >/dev/null || complain "the CSV does not read back cleanly"

# The file column, read back, is exactly the set of names.
for n in "${names[@]}"; do printf 'images/%s\0' "$n"; done | sort -z >expected.names
"$CSV_DUMP" --field 1 out.csv | sort -z >actual.names
cmp -s expected.names actual.names || { complain "names do not round-trip"; diff <(od -c expected.names) <(od -c actual.names) | head; }
# Every row measured the image, not some mangled path.
[ "$("$CSV_DUMP" --field 2 out.csv | tr '\0' '\n' | sort -u)" = 0 ] || complain "a row did not measure its image"

# The exact bytes of a few fields, as RFC 4180 writes them.
for field in '"images/comma,in,name.pgm",' '"images/quote""in""name.pgm",' '"images/""quoted"".pgm",' \
             $'"images/line\nfeed.pgm",' $'"images/crlf\r\n.pgm",' 'images/ blank at start and end .pgm,' \
             $'images/latin1-\xe9t\xe9.pgm,'; do
  grep -aqF -- "$field" out.csv || complain "no field written as: $field"
done

# The same names through --from with NUL separators, and a rerun that finds
# every one of them already done.
for n in "${names[@]}"; do printf 'images/%s\0' "$n"; done >list0
"$BATCH" --from list0 --null --output from.csv >/dev/null
expect_status $? 0 "--from --null"
expect_same_rows from.csv out.csv "--from --null"
cp from.csv before-rerun.csv
"$BATCH" --from - --null --output from.csv <list0
expect_status $? 0 "rerun"
cmp -s from.csv before-rerun.csv || complain "a rerun over done images changed the CSV"
expect_no_scratch "names"
finish
