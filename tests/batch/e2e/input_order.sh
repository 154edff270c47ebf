# However the frames finish, the CSV holds its rows in input order when the
# batch ends: a folder in name order, a --from list in its own order, to a
# file and to standard output. A stand-in holds the first frame back until the
# last one is done, so that they finish in the opposite order.
source "$(dirname "$0")/lib.sh"

make_image_set images 4
cat >"$WORK/bin/holdup" <<SCRIPT
#!/bin/bash
if cmp -s rotain.pgm "$WORK/first.pgm"; then
  # Bounded: a batch that never runs the last frame fails on the order instead.
  for _ in \$(seq 1200); do [ -e "$WORK/last-done" ] && break; sleep 0.05; done
  exec "$ANGLEROT"
fi
"$ANGLEROT"
status=\$?
cmp -s rotain.pgm "$WORK/last.pgm" && touch "$WORK/last-done"
exit \$status
SCRIPT
chmod 755 "$WORK/bin/holdup"
in_order() {  # in_order <csv> <list file> <what>
  diff <("$CSV_DUMP" --field 1 "$1" | tr '\0' '\n') "$2" >order.diff || { complain "$3: rows not in input order"; cat order.diff; }
}

ls images | sed 's|^|images/|' >by-name
printf '%s\n' images/slit-03.pgm images/bad-header.pgm images/slit-00.pgm images/dark.pgm images/slit-02.pgm >listed
while IFS='|' read -r what list args; do
  cp "$(head -n 1 "$list")" "$WORK/first.pgm"
  cp "$(tail -n 1 "$list")" "$WORK/last.pgm"
  rm -f "$WORK/last-done" out.csv
  # shellcheck disable=SC2086
  "$BATCH" --jobs 2 --program "$WORK/bin/holdup" --output out.csv $args
  in_order out.csv "$list" "$what to a file"
  rm -f "$WORK/last-done"
  # shellcheck disable=SC2086
  "$BATCH" --jobs 2 --program "$WORK/bin/holdup" $args >stdout.csv
  in_order stdout.csv "$list" "$what to standard output"
done <<'CASES'
folder|by-name|images
list|listed|--from listed
CASES
finish
