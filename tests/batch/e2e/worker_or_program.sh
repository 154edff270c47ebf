# The worker measures with the program's own code: every frame of the
# program's own cases gives the same row whether the worker measures it or
# the program itself does (--run-program), the assessment included, and each
# measured angle is assessed. An earlier CSV without the trust columns is
# refused and left alone.
source "$(dirname "$0")/lib.sh"

mkdir frames
for case in "$SOURCE"/tests/e2e/cases/*/; do
  name=$(basename "$case")
  [ -f "$case/rotain.pgm" ] && [ ! -L "$case/rotain.pgm" ] && cp "$case/rotain.pgm" "frames/$name.pgm"
done
for seed in 1 2 3; do "$MAKE_EXAMPLE" 40 640 1.5 "$seed" >"frames/slit-$seed.pgm"; done
[ "$(ls frames | wc -l)" -ge 20 ] || complain "only $(ls frames | wc -l) frames from the cases"
"$BATCH" --jobs 2 --output worker.csv frames 2>/dev/null
"$BATCH" --jobs 2 --run-program --output program.csv frames 2>/dev/null
# Everything but the modification times of the copies is the same.
columns() { "$CSV_DUMP" --sorted "$1" | cut -f1-6,7,8,10,11,12-16; }
diff <(columns worker.csv) <(columns program.csv) >modes.diff || { complain "worker and program rows differ"; head -20 modes.diff; }
# Every measured angle has its bracket or an open-range warning, and a fit or no-line.
awk -F'\t' 'NR > 1 && $2 == "0" && (($12 == "" || $13 == "") && $16 !~ /open-range/ || $14 == "" && $16 !~ /no-line/)' \
  <("$CSV_DUMP" worker.csv) >unassessed
[ ! -s unassessed ] || { complain "measured rows without their assessment:"; head -3 unassessed; }
# A failed row says nothing of trust.
awk -F'\t' 'NR > 1 && $2 != "0" && ($12 $13 $14 $15 $16) != ""' <("$CSV_DUMP" worker.csv) >said
[ ! -s said ] || { complain "failed rows with an assessment:"; head -3 said; }
# The slit tilted 1.5 degrees: the fit finds it where the search does not.
awk -F'\t' '$1 ~ /slit-1/ { if ($14 < -1.52 || $14 > -1.48 || $16 !~ /disagrees/) print }' <("$CSV_DUMP" worker.csv) >slit
[ ! -s slit ] || { complain "the tilted slit's fit or warning: $(cat slit)"; }

printf 'file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version\r\n' >old.csv
printf 'frames/slit-1.pgm,0,-1.18,14,28,,/x/slit-1.pgm,1,t,xxh3:1,anglerot 1.0.0\r\n' >>old.csv
cp old.csv old.before
"$BATCH" --output old.csv frames 2>stderr
expect_status $? 2 "an earlier CSV"
grep -q "how far their angles can be trusted" stderr || complain "an earlier CSV: $(cat stderr)"
cmp -s old.csv old.before || complain "an earlier CSV was changed"
[ "$(columns worker.csv | wc -l)" -ge 20 ] || complain "too few rows: $(columns worker.csv | wc -l)"
finish
