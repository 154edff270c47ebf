# The children inherit no descriptor beyond 0, 1 and 2; the batch never holds
# an image open and does not accumulate descriptors from image to image.
source "$(dirname "$0")/lib.sh"

# The batch is started with nothing beyond 0, 1 and 2, whatever the test
# runner let this shell inherit, so that its own descriptors can be counted.
for fd in /proc/$$/fd/*; do
  fd=${fd##*/}
  [ "$fd" -gt 2 ] && eval "exec $fd>&-"
done 2>/dev/null

make_image_set images 20
export FD_PROBE_LOG=$WORK/fd.log FD_PROBE_PROGRAM=$ANGLEROT
"$BATCH" --jobs 1 --program "$FD_PROBE" --output one.csv images
expect_status $? 1 "one job"
[ "$(wc -l <fd.log)" = 22 ] || complain "$(wc -l <fd.log) probes for 22 images"
# The checks read their lines in this shell: a complaint made in a pipeline's
# subshell would be lost.
while read -r line; do complain "a child inherited: $line"; done < <(awk '$1 != "-"' fd.log | head -3)
# While a child runs the batch holds the same non-pipe descriptors, the two
# pipes of that child's output and nothing on an image: a pipe kept from a
# finished child or from the start shows as a third.
[ "$(cut -d' ' -f2 fd.log | sort -u | wc -l)" = 1 ] || complain "the batch's descriptors vary: $(cut -d' ' -f2 fd.log | sort -u | tr '\n' ' ')"
while read -r line; do complain "pipes or images held: $line"; done < <(awk '$3 != 2 || $4 != 0' fd.log | head -3)
rm fd.log
# What the batch itself inherits without close-on-exec does not reach the program.
"$BATCH" --jobs 1 --program "$FD_PROBE" --output inherited.csv images 9</dev/null
while read -r line; do complain "passed on from the batch's parent: $line"; done < <(awk '$1 != "-"' fd.log | head -3)
rm fd.log
"$BATCH" --jobs 2 --program "$FD_PROBE" --output two.csv images
# With two jobs the batch may be copying the next frame (the frame and its
# copy open) while a child looks; a leak would pile up beyond that.
while read -r line; do complain "two jobs: $line"; done < <(awk '$1 != "-" || $4 > 2' fd.log | head -3)
expect_same_rows two.csv one.csv "through the probe"
finish
