# A --from list with CR LF line ends names the same frames as with LF; --null
# keeps every byte of a name, a CR included.
source "$(dirname "$0")/lib.sh"

mkdir images
make_slit 40 120 images/a.pgm
make_slit 50 140 "images/b c.pgm"
make_slit 30 100 $'images/cr\r.pgm'
printf 'images/a.pgm\nimages/b c.pgm\n' >lf.list
printf 'images/a.pgm\r\nimages/b c.pgm\r\n' >crlf.list
printf 'images/a.pgm\r\nimages/b c.pgm' >crlf-no-end.list
printf 'images/a.pgm\0images/cr\r.pgm\0' >nul.list
"$BATCH" --from lf.list >lf.csv
expect_status $? 0 "LF list"
for list in crlf crlf-no-end; do
  "$BATCH" --from $list.list >$list.csv
  expect_status $? 0 "$list list"
  expect_same_rows $list.csv lf.csv "$list list"
done
"$BATCH" --null --from nul.list >nul.csv
expect_status $? 0 "--null list"
[ "$("$CSV_DUMP" --field 1 nul.csv | tr '\0' '\n' | od -An -c | tr -s ' ')" = "$(printf 'images/a.pgm\nimages/cr\r.pgm\n' | od -An -c | tr -s ' ')" ] ||
  complain "--null: $("$CSV_DUMP" nul.csv)"
finish
