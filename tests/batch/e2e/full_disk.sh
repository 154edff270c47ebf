# A full $TMPDIR: the batch's workers need no room there (a frame's result
# comes back over its socket), so every frame is measured as anywhere else
# and nothing is left; with --run-program and no room for a frame's copy, or
# with no inode for a scratch directory, the batch itself stops (status 2).
# Needs a small tmpfs in a private mount namespace (root).
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "skipped: needs root and unshare -m to mount a small tmpfs"
  exit 77
fi
make_image_set images 2
cp images/slit-00.pgm images/slit-01.pgm
mkdir small
export -n TMPDIR
# No free page: directories and short links need none, rota.in does.
unshare -m bash -c '
  mount -t tmpfs -o size=64k tmpfs small || exit 99
  head -c 1M /dev/zero >small/filler 2>/dev/null
  TMPDIR=$PWD/small "$1" --jobs 1 --output pages.csv images 2>pages.stderr
  echo $? >pages.status
  ls -A small >pages.left' _ "$BATCH"
[ "$(cat pages.status)" != 99 ] || { echo "skipped: cannot mount tmpfs here"; exit 77; }
# Status 1 for the bad header and the dark image, as anywhere.
expect_status "$(cat pages.status)" 1 "no page in TMPDIR"
for slit in slit-00 slit-01; do
  [ "$("$CSV_DUMP" --run pages.csv | grep "^images/$slit.pgm"$'\t')" = "$(by_hand_row "images/$slit.pgm" "images/$slit.pgm")" ] ||
    { complain "$slit: not the row of a run by hand"; "$CSV_DUMP" pages.csv; }
done
[ "$(cat pages.left)" = filler ] || complain "no page: left behind: $(cat pages.left)"

# The program's input is a copy (it may open it for writing), and no page is
# left for one: the batch's own failure, before any row.
unshare -m bash -c '
  mount -t tmpfs -o size=64k tmpfs small || exit 99
  head -c 1M /dev/zero >small/filler 2>/dev/null
  TMPDIR=$PWD/small "$1" --run-program --jobs 2 --output copies.csv images 2>copies.stderr
  echo $? >copies.status
  ls -A small >copies.left' _ "$BATCH"
expect_status "$(cat copies.status)" 2 "no page for a copy"
grep -q 'No space left on device' copies.stderr && [ "$(wc -l <copies.stderr)" = 1 ] || complain "no copy: $(cat copies.stderr)"
[ "$(cat copies.left)" = filler ] || complain "no copy: left behind: $(cat copies.left)"

unshare -m bash -c '
  mount -t tmpfs -o size=1m,nr_inodes=3 tmpfs small || exit 99
  TMPDIR=$PWD/small "$1" --jobs 2 --output inodes.csv images 2>inodes.stderr
  echo $? >inodes.status
  ls -A small >inodes.left' _ "$BATCH"
expect_status "$(cat inodes.status)" 2 "no inode"
grep -q 'No space left on device' inodes.stderr && [ "$(wc -l <inodes.stderr)" = 1 ] || complain "no inode: $(cat inodes.stderr)"
[ ! -s inodes.left ] || complain "no inode: left behind: $(cat inodes.left)"
"$CSV_DUMP" inodes.csv >/dev/null || complain "no inode: the CSV does not read back"
finish
