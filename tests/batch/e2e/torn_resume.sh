# A last row torn by a crash (cut anywhere, or followed by a block of zeros
# that never reached the disk) is cut off and its image measured again: the
# file ends up byte for byte as after one straight run.
source "$(dirname "$0")/lib.sh"

make_image_set images 3
# Last in the list: a quoted name with a line feed and a quoted diagnostic.
printf 'P2\n3 x\n' >$'images/zz\nlast,one.pgm'
command=("$BATCH" --jobs 1 --output out.csv images)
"${command[@]}"
expect_status $? 1 "straight run"
cp out.csv straight.csv
size=$(stat -c %s straight.csv)
last_begin=$(($(grep -abo 'images/zz' straight.csv | head -n 1 | cut -d: -f1) - 1))  # its opening quote

# Cut points inside the last row: after the opening quote, after the line feed
# inside the name, inside the last fields, before the closing quote, before CR,
# before LF.
for cut in $((last_begin + 1)) $((last_begin + 11)) $((size - 40)) $((size - 3)) $((size - 2)) $((size - 1)); do
  for tail_kind in none zeros; do
    head -c "$cut" straight.csv >out.csv
    [ "$tail_kind" = zeros ] && head -c 4096 /dev/zero >>out.csv
    "${command[@]}" 2>stderr
    expect_status $? 1 "cut at $cut ($tail_kind)"
    cmp -s out.csv straight.csv || complain "cut at $cut ($tail_kind): the file differs from a straight run"
    grep -q "cut the torn last row of out.csv" stderr || complain "cut at $cut ($tail_kind): not reported"
  done
done
# Cut exactly at a row's end: nothing torn, nothing said, the last image redone.
head -c "$last_begin" straight.csv >out.csv
"${command[@]}" 2>stderr
cmp -s out.csv straight.csv || complain "cut at a row's end"
[ ! -s stderr ] || complain "cut at a row's end: $(cat stderr)"
expect_no_scratch "torn rows"
finish
