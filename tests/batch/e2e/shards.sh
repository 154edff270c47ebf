# Shards 1..N of one list are disjoint and, merged, hold the rows of the
# whole list, for several N (some larger than the list).
source "$(dirname "$0")/lib.sh"

make_image_set images 9
ls -d images/* >list                 # 11 images
printf 'images/slit-03.pgm\n' >>list  # a duplicate belongs to no shard twice
"$BATCH" --from list --output whole.csv
expect_status $? 1 "whole list"
for n in 1 2 3 4 11 13; do
  parts=()
  for ((k = 1; k <= n; k++)); do
    "$BATCH" --jobs 2 --shard "$k/$n" --from list --output "part-$k.csv"
    status=$?
    [ "$status" = 0 ] || [ "$status" = 1 ] || complain "shard $k/$n: exit status $status"
    rows=$(($("$CSV_DUMP" "part-$k.csv" | wc -l) - 1))
    # Round robin: 11 images in n parts of sizes differing by at most one.
    [ "$rows" = $(((11 - k) / n + 1 - (k > 11 ? 1 : 0))) ] || complain "shard $k/$n holds $rows rows"
    parts+=("part-$k.csv")
  done
  sh "$SOURCE/examples/slurm/merge-parts.sh" merged.csv "${parts[@]}"
  expect_same_rows merged.csv whole.csv "$n shards merged"
  [ "$(duplicated_rows merged.csv)" = 0 ] || complain "$n shards: an image in two shards"
  rm -f part-*.csv
done
expect_no_scratch "shards"
# A part written by an earlier batch, with fewer columns, is not merged in.
"$BATCH" --shard 1/2 --from list --output part-1.csv
printf 'file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version\r\n' >part-2.csv
printf 'images/slit-01.pgm,0,-1.,3,30,,/x,1,t,xxh3:1,anglerot 1.0.0\r\n' >>part-2.csv
sh "$SOURCE/examples/slurm/merge-parts.sh" mixed.csv part-1.csv part-2.csv 2>stderr
expect_status $? 1 "merging parts of two forms"
grep -q "other columns" stderr || complain "merging parts of two forms: $(cat stderr)"
[ ! -e mixed.csv ] || [ ! -s mixed.csv ] || complain "merging parts of two forms wrote $(wc -l <mixed.csv) lines"
finish
