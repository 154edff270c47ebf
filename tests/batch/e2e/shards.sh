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
finish
