# An output that cannot be written is found before the first frame is
# measured: one line, status 2, no measurement.
source "$(dirname "$0")/lib.sh"

make_image_set images 3
make_saboteur "$WORK/bin/logger" 100000 true
mkdir a-directory.html
mkdir -m 555 read-only
chmod 755 "$WORK"
while IFS='|' read -r args message; do
  rm -f "$WORK/sabotage/pids"
  # shellcheck disable=SC2086
  as_nobody "$BATCH" --program "$WORK/bin/logger" $args images >/dev/null 2>stderr
  expect_status $? 2 "$args"
  [ "$(wc -l <stderr)" = 1 ] && grep -q -- "$message" stderr || complain "$args: $(cat stderr)"
  [ ! -s "$WORK/sabotage/pids" ] || complain "$args: $(wc -l <"$WORK/sabotage/pids") frames measured first"
done <<'CASES'
--report /nonexistent/page.html|cannot write the report /nonexistent/page.html: its folder /nonexistent: No such file or directory
--report /proc/page.html|cannot write the report /proc/page.html: cannot make a file in its folder /proc, as the folder takes no new files: No such file or directory
--report a-directory.html|cannot write the report a-directory.html: it is a directory
--report read-only/page.html|cannot write the report read-only/page.html: cannot make a file in its folder read-only: Permission denied
--output out.csv --report /nonexistent/page.html|cannot write the report
--output /nonexistent/out.csv|cannot open /nonexistent/out.csv: No such file or directory
CASES
[ ! -e out.csv ] || complain "a CSV was made for a batch that could not run"
finish
