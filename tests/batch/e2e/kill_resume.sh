# kill -9 in the middle: no anglerot outlives the batch, its scratch
# directory is left, and the same command again removes it and gives the
# rows of one straight run, none twice.
source "$(dirname "$0")/lib.sh"

make_image_set images 14
"$BATCH" --jobs 2 --output straight.csv images
expect_status $? 1 "straight run"

make_saboteur "$WORK/bin/saboteur" 7 'kill -9 $PPID'
command=("$BATCH" --jobs 2 --program "$WORK/bin/saboteur" --output out.csv images)
"${command[@]}"
expect_status $? 137 "killed batch"
wait_for_logged_processes  # each was killed with the batch, or the case times out
[ -n "$(scratch_left)" ] || complain "the killed batch left no scratch directory (the test shows nothing)"
first_starts=$(wc -l <"$WORK/sabotage/pids")
done_before=$(($("$CSV_DUMP" out.csv | wc -l) - 1))
# Two at a time: the 7th start waited for a free slot, so at least 5 were done.
[ "$done_before" -ge 5 ] && [ "$done_before" -lt 16 ] || complain "$done_before rows before the kill"

"${command[@]}"
expect_status $? 1 "resumed run"
expect_same_rows out.csv straight.csv "resumed run"
[ "$(duplicated_rows out.csv)" = 0 ] || complain "a row was written twice"
expect_no_scratch "resumed run"
# Only the images without a row were measured again.
starts=$(($(wc -l <"$WORK/sabotage/pids") - first_starts))
[ "$starts" = $((16 - done_before)) ] || complain "$starts starts for 16 images with $done_before done before"
finish
