#!/usr/bin/env bash
# The library's three speed figures, in one run on one 2200 x 2200 frame:
#   measure() on the frame in memory / a whole anglerot run on its text  (goal <= 0.5)
#   measure() called from Python / called from C++                        (goal <= 1.05)
#   two Python threads measuring two frames / one thread doing both       (goal <= 0.55)
# and, as the machine's bound on the last, two processes measuring one frame
# each at once / one thread doing both.
# Usage: bench/library/library_ratios.sh [BUILD_DIR] [ROUNDS]   (default build/release, 15)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build/release}" && pwd)
rounds=${2:-15}
python=$(sed -n 's/^ANGLEROT_PYTHON_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/make_example" 2200 2200 >"$work/frame.pgm"
echo "load average before: $(cat /proc/loadavg)"
ANGLEROT_BENCH_PGM=$work/frame.pgm ANGLEROT_PROGRAM=$build/anglerot "$build/bench/library_cost" \
  --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true --benchmark_format=json \
  >"$work/cpp.json"
PYTHONPATH=$build/python/site "$python" "$source_dir/bench/python/python_cost.py" "$work/frame.pgm" "$rounds" >"$work/py.json"
echo "load average after:  $(cat /proc/loadavg)"
"$python" - "$work/cpp.json" "$work/py.json" <<'PY'
import json, sys
cpp = {b["run_name"].split("/")[0]: b["real_time"] / 1e3 for b in json.load(open(sys.argv[1]))["benchmarks"]
       if b.get("aggregate_name") == "median"}
py = json.load(open(sys.argv[2]))
measure, run = cpp["measure_in_memory"], cpp["whole_program_run"]
print(f"medians of {py['rounds']} rounds, seconds: measure() {measure:.4f}, anglerot run {run:.4f}, "
      f"Python call {py['python_call']:.4f}, one thread both {py['one_thread_both']:.4f}, "
      f"two threads {py['two_threads']:.4f}, two processes {py['two_processes']:.4f}")
for name, value, goal in (("measure() / whole anglerot run", measure / run, 0.5),
                          ("Python call / C++ call", py["python_call"] / measure, 1.05),
                          ("two threads / one thread", py["two_threads"] / py["one_thread_both"], 0.55)):
    print(f"{name:32s} {value:6.3f}  (goal <= {goal}){'' if value <= goal else '  NOT MET'}")
print(f"{'two processes / one thread':32s} {py['two_processes'] / py['one_thread_both']:6.3f}  "
      "(the machine's bound on two threads)")
PY
