# A pool worker keeps its rasters from frame to frame: a frame's cells stay
# until the next frame's size is known, and the next frame's nulls and slash
# write zeros over them. Whatever came before, in any order of larger and
# smaller, decoded and plain frames, each row is the row of the same frame
# measured by a worker of its own.
source "$(dirname "$0")/lib.sh"
command -v convert >/dev/null || { complain "ImageMagick's convert is missing (scripts/install-deps)"; finish; }

"$MAKE_EXAMPLE" 300 260 0.8 1 >big.pgm
"$MAKE_EXAMPLE" 180 200 -1.2 2 >small.pgm
"$MAKE_EXAMPLE" 260 140 0.4 3 >wide.pgm
# Narrower than the search's strip, which reads zeros right of it.
"$MAKE_EXAMPLE" 12 220 0.8 4 >narrow.pgm
for f in big small wide narrow; do convert $f.pgm -depth 16 $f.p5 || complain "convert could not write $f.p5"; done
# Plain frames with pixels left out: a null in place of every 37th value, and
# a slash in place of a value of the last rows, which leaves the rest.
awk 'NR > 4 { for (i = 1; i <= NF; i++) if (++n % 37 == 0) $i = ",," } { print }' small.pgm >nulls.pgm
awk 'NR > 4 { for (i = 1; i <= NF; i++) if (++n == 180 * 190 + 7) $i = "/" } { print }' small.pgm >slash.pgm
grep -q ',,' nulls.pgm && grep -q '/' slash.pgm || complain "the frames with nulls and a slash were not made"
# Decoded after decoded (smaller, then taller but narrower), plain after
# decoded and after plain, decoded after plain, one worker in name order.
mkdir frames
order=(big.p5 small.p5 wide.p5 big.pgm small.pgm big.p5 narrow.p5 narrow.pgm wide.pgm narrow.p5 small.p5 big.p5
       small.pgm big.pgm nulls.pgm big.p5 slash.pgm slash.pgm nulls.pgm)
for i in "${!order[@]}"; do cp "${order[$i]}" "frames/$i-${order[$i]}"; done
"$BATCH" --jobs 1 --output together.csv frames 2>stderr
expect_status $? 0 "one worker for all"
for i in "${!order[@]}"; do
  name=$i-${order[$i]}
  mkdir "alone-$i" && cp "frames/$name" "alone-$i/"
  "$BATCH" --jobs 1 --output "alone-$i.csv" "alone-$i" 2>/dev/null
  # The run's columns and the trust columns.
  alone=$("$CSV_DUMP" "alone-$i.csv" | tail -n +2 | cut -f 2-6,12-16)
  together=$("$CSV_DUMP" together.csv | grep -aF "/$name"$'\t' | cut -f 2-6,12-16)
  [ "${alone%%$'\t'*}" = 0 ] || complain "$name: not measured: $alone"
  [ "$together" = "$alone" ] || complain "$name: row '$together' after other frames, '$alone' alone"
done
finish
