#!/bin/bash
# One task of a Slurm job array that measures a list of images with
# anglerot-batch. Task K of an array of N tasks measures part K of N of the
# list and writes its own CSV, OUTDIR/part-K-of-N.csv:
#
#   sbatch --array=1-8 --cpus-per-task=4 anglerot-batch-array.sbatch LIST OUTDIR
#   examples/slurm/merge-parts.sh all.csv OUTDIR/part-*-of-8.csv
#
# LIST holds one image path a line, the same file for every task (a shared
# file system); relative paths are taken from the job's working directory.
# The array's indices must be consecutive (1-8, or 0-7). Submitting the same
# array again after an interruption resumes every part where it stopped.
# Set ANGLEROT_BATCH when anglerot-batch is not on the PATH of the nodes.
#SBATCH --job-name=anglerot-batch
#SBATCH --output=anglerot-batch-%A_%a.log
set -euo pipefail
list=$1
outdir=$2
n=$SLURM_ARRAY_TASK_COUNT
k=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))
status=0
"${ANGLEROT_BATCH:-anglerot-batch}" --jobs "${SLURM_CPUS_PER_TASK:-1}" --shard "$k/$n" --from "$list" \
  --output "$outdir/part-$k-of-$n.csv" || status=$?
# Status 1 only says that some image did not measure; its row tells why, and
# the task itself did its work.
if [ "$status" = 1 ]; then status=0; fi
exit "$status"
