# anglerot-batch --report: the page of a mixed batch, what it holds and what
# it must never hold; a run that disagrees with the recomputed search (a
# forged rota.in, a forged record, a forged resumed row) fails the report.
# Arguments: BATCH ANGLEROT MAKE_EXAMPLE SOURCE_DIR
set -u
SOURCE=$4
WORK=$(mktemp -d "${TMPDIR:-/tmp}/anglerot-report-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin"
cp "$1" "$WORK/bin/anglerot-batch"
cp "$2" "$WORK/bin/anglerot"
BATCH=$WORK/bin/anglerot-batch
export TMPDIR=$WORK/tmp
mkdir "$TMPDIR"
cd "$WORK"
fail=0
complain() { echo "FAIL: $*"; fail=1; }

hostile='<img src=x onerror=alert(1)>.pgm'
mkdir images
cp "$SOURCE/examples/rotain.pgm" images/good.pgm
"$3" 60 300 >images/good-60x300.pgm
"$3" 80 400 0.8 7 >"images/$hostile"
printf 'P2\n3 x\n255\n1 2 3\n' >images/bad-header.pgm
cp "$SOURCE/tests/e2e/cases/search-dark-image/rotain.pgm" images/dark.pgm

"$BATCH" --jobs 2 --output out.csv --report report.html images 2>stderr
status=$?
[ "$status" = 1 ] || complain "mixed batch: exit status $status, expected 1 (two images fail): $(cat stderr)"
[ ! -s stderr ] || complain "mixed batch wrote to standard error: $(cat stderr)"
[ -s report.html ] || complain "no report"
[ ! -e report.html.partial ] || complain "the partial page was left behind"
count() { grep -o -- "$1" report.html | wc -l; }
[ "$(count '<tr class="[a-z]*"><td class="num">\|<tr><td class="num">')" = 5 ] ||
  complain "the table of all images does not hold 5 rows"
[ "$(count '<section class="image" id="image-')" = 5 ] || complain "not every image has its section"
[ "$(count '<svg class="plot"')" -ge 5 ] || complain "plots missing: $(count '<svg class="plot"')"
[ "$(count '<img class="strip"')" = 6 ] || complain "strip pictures: $(count '<img class="strip"'), expected 6 (3 images, before and after)"
# The hostile name only ever as text.
grep -q '&lt;img src=x onerror=alert(1)&gt;.pgm' report.html || complain "the hostile name does not show as text"
! grep -q '<img src=x' report.html || complain "the hostile name became markup"
! grep -qi '<script' report.html || complain "the page holds a script"
# Nothing fetched from elsewhere: only data: URIs and the page's own anchors.
outside=$(grep -o '\(src\|href\)="[^"]\{0,22\}' report.html | grep -v -e '="data:image/png;base64,' -e '="#' | head -3)
[ -z "$outside" ] || complain "references outside the page: $outside"
grep -q "default-src 'none'" report.html || complain "no content security policy"
# The rows are the batch's: the same CSV with and without --report.
"$BATCH" --jobs 2 --output plain.csv images 2>/dev/null
diff <(sort out.csv) <(sort plain.csv) >/dev/null || complain "--report changed the rows"

# A run whose rota.in is not the recomputed search's: the report fails, says
# which image, and writes no page.
cat >"$WORK/bin/forged-result" <<SCRIPT
#!/bin/bash
"$WORK/bin/anglerot"; status=\$?
[ -f rota.in ] && echo ' -0.5' >rota.in
exit \$status
SCRIPT
cat >"$WORK/bin/forged-record" <<SCRIPT
#!/bin/bash
"$WORK/bin/anglerot" | awk '/Angle recu/ && ++n == 3 { sub(/=  [^ ]*/, "=  0.25") } { print }'
exit \${PIPESTATUS[0]}
SCRIPT
chmod 755 "$WORK/bin/forged-result" "$WORK/bin/forged-record"
for forgery in forged-result:"rota.in holds angle '-0.5'" forged-record:"turn 3: the run printed angle '0.25'"; do
  program=${forgery%%:*}
  message=${forgery#*:}
  rm -f forged.csv forged.html
  "$BATCH" --program "$WORK/bin/$program" --output forged.csv --report forged.html images/good.pgm 2>stderr
  status=$?
  [ "$status" = 2 ] || complain "$program: exit status $status, expected 2"
  grep -qF "$message" stderr || complain "$program: the difference is not reported: $(cat stderr)"
  grep -qF 'images/good.pgm' stderr || complain "$program: the image is not named"
  [ ! -e forged.html ] || complain "$program: a page was written all the same"
  [ -s forged.csv ] || complain "$program: the CSV was lost"
done

# Resumed rows (the run's records are gone): their fields are still checked.
rm -f resumed.html
"$BATCH" --jobs 1 --output out.csv --report resumed.html images 2>stderr
[ $? = 1 ] || complain "resumed: exit status $?: $(cat stderr)"
[ -s resumed.html ] || complain "resumed: no page"
grep -q '&lt;img src=x onerror=alert(1)&gt;.pgm' resumed.html || complain "resumed: rows missing from the page"
sed 's/^images\/good.pgm,0,-1.5040143,17,/images\/good.pgm,0,-1.5040143,16,/' out.csv >edited.csv
cmp -s out.csv edited.csv && complain "the test did not forge the resumed row"
"$BATCH" --output edited.csv --report edited.html images 2>stderr
status=$?
[ "$status" = 2 ] || complain "forged resumed row: exit status $status, expected 2"
grep -qF "images/good.pgm: the run counted '16' trials, the recomputed search '17'" stderr ||
  complain "forged resumed row: $(cat stderr)"

# A page that cannot be written: a clear message, status 2, before any frame
# is measured, the rows kept.
"$BATCH" --output out.csv --report /nonexistent/dir/report.html images 2>stderr
status=$?
[ "$status" = 2 ] || complain "unwritable page: exit status $status, expected 2"
grep -q 'cannot write the report /nonexistent/dir/report.html: its folder /nonexistent/dir: No such file or directory' stderr ||
  complain "unwritable page: $(cat stderr)"
"$BATCH" --report '' images >/dev/null 2>stderr
[ $? = 64 ] || complain "empty --report is a usage error"

[ -z "$(ls -A "$TMPDIR")" ] || complain "left in TMPDIR: $(ls -A "$TMPDIR")"
[ "$fail" = 0 ] && echo ok
exit "$fail"
