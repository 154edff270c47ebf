#!/usr/bin/env bash
# The Slurm recipe on a real Slurm: installs Debian's slurm-wlm and munge,
# starts a one-node cluster on this machine (munged, slurmctld, slurmd, all
# configured in a temporary directory), submits the job array of
# examples/slurm/ over generated images with sbatch --wait, merges the parts
# and checks that the merged CSV holds the same rows as one local
# anglerot-batch run. Every daemon is stopped at the end, whatever happens.
# Skipped, with a message, only where the packages cannot be installed.
# Usage: tests/slurm/run_slurm_test.sh [build dir]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
batch=$build/anglerot-batch
csv_dump=$build/tests/batch/batch_csv_dump
[ -x "$batch" ] && [ -x "$csv_dump" ] || { echo "build $build first (anglerot-batch, batch_csv_dump)"; exit 1; }

skip() { echo "SKIPPED: Slurm test: $*"; exit 0; }
need=(slurmctld slurmd slurm-client munge)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" = 0 ] || skip "packages ${missing[*]} missing and not root to install them"
  # Waits, as the build's own installs do, for another package manager's lock.
  "$root/scripts/install-deps" slurm || skip "could not install ${missing[*]}"
  # Under systemd the packages start their services at once; this test runs
  # daemons of its own, so the ones the installation started are stopped.
  if [ -d /run/systemd/system ]; then systemctl stop munge slurmctld slurmd 2>/dev/null || true; fi
fi
[ "$(id -u)" = 0 ] || skip "the daemons are started as root here; not root"

work=$(mktemp -d "${TMPDIR:-/tmp}/anglerot-slurm.XXXXXX")
chmod 711 "$work"  # munged wants its socket's directory searchable
pids=()
stop_daemons() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # Job steps run under slurmstepd, started by slurmd; none may remain.
  for pid in $(pgrep -f "slurmstepd.*" 2>/dev/null || true); do
    grep -qs "$work" "/proc/$pid/environ" && kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_daemons EXIT
start() {  # start <log name> <command...>: a daemon in the foreground, as a job of this script
  "${@:2}" >"$work/$1.out" 2>&1 &
  pids+=($!)
}
wait_for() {  # wait_for <what> <seconds> <test command...>
  local deadline=$((SECONDS + $2))
  until "${@:3}" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: $1 did not come within $2 s"; tail -n 20 "$work"/*.out "$work"/*.log 2>/dev/null; exit 1; }
    sleep 0.2
  done
}

# munge: a key of our own, the socket in the temporary directory.
mungekey -c -k "$work/munge.key"
start munged munged -F -f --socket="$work/munge.socket" --key-file="$work/munge.key" \
  --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munged.seed"
wait_for munged 30 test -S "$work/munge.socket"

host=$(hostname)
port=$((20000 + $$ % 20000))
mkdir "$work/state" "$work/spool" "$work/job" "$work/parts"
cat >"$work/slurm.conf" <<CONF
ClusterName=anglerottest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
PlugStackConfig=/dev/null
$(slurmd -C | head -n 1) NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
start slurmctld slurmctld -D -i -f "$SLURM_CONF"
start slurmd slurmd -D -f "$SLURM_CONF"
node_idle() { [ "$(sinfo -h -o %t)" = idle ]; }
wait_for "an idle node" 60 node_idle
echo "cluster up: $(sinfo -h -o '%P %t %N %c')"

# Images: tilted slits of several sizes, plus two that fail.
g++ -std=c++20 -O2 -o "$work/make_example" "$root/examples/make_example.cpp"
mkdir "$work/images"
for ((i = 0; i < 13; i++)); do
  "$work/make_example" $((30 + 11 * (i % 7))) $((120 + 53 * i)) >"$work/images/slit-$(printf %02d "$i").pgm"
done
printf 'P2\n3 x\n' >"$work/images/bad-header.pgm"
printf 'P2\n20 40\n255\n' >"$work/images/too-few-pixels.pgm"
ls -d "$work"/images/*.pgm >"$work/list"

tasks=4
cd "$work/job"
ANGLEROT_BATCH=$batch sbatch --wait --array=1-$tasks --cpus-per-task=1 \
  "$root/examples/slurm/anglerot-batch-array.sbatch" "$work/list" "$work/parts"
echo "sbatch --wait: status 0"
sh "$root/examples/slurm/merge-parts.sh" "$work/merged.csv" "$work"/parts/part-*-of-$tasks.csv
"$batch" --from "$work/list" --output "$work/local.csv" || [ $? = 1 ]

fail=0
[ "$(ls "$work/parts" | wc -l)" = $tasks ] || { echo "FAIL: $(ls "$work/parts" | wc -l) parts for $tasks tasks"; fail=1; }
"$csv_dump" --sorted "$work/merged.csv" >"$work/merged.rows" || { echo "FAIL: the merged CSV does not read back"; fail=1; }
"$csv_dump" --sorted "$work/local.csv" >"$work/local.rows"
if ! cmp -s "$work/merged.rows" "$work/local.rows"; then
  echo "FAIL: the merged CSV and the local run differ"
  diff "$work/merged.rows" "$work/local.rows" | head -20
  fail=1
fi
rows=$(($(wc -l <"$work/merged.rows") - 1))
[ "$rows" = 15 ] || { echo "FAIL: $rows rows for 15 images"; fail=1; }
[ "$fail" = 0 ] || exit 1
echo "Slurm test passed: $tasks array tasks, $rows rows, merged CSV equal to the local run"
