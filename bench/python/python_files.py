"""Files measured from Python against the program and against processes, in one run.

    PYTHONPATH=build/release/python/site /usr/bin/python3 bench/python/python_files.py ANGLEROT FRAME.pgm... ROUNDS

Round by round, interleaved, the median seconds of:
  - one frame by measure_file() in a Workspace kept across rounds, by
    measure(read_pgm()), and by a whole run of the anglerot program
    (posix_spawn and wait, as bench/library/library_cost.cpp times it); and the CPU
    time of the first and the last, which a busy machine's waits leave out;
  - all frames by measure_files(threads=2), by measure_files(threads=1), and
    by two processes (forked before the rounds) each taking half of them with
    measure_files(threads=1);
the page faults of one measure_file() in a kept Workspace and in a fresh one;
then the ratios, with their goals. bench/library/file_ratios.sh makes the frames.
"""
import os
import resource
import shutil
import statistics
import sys
import tempfile
import time

import anglerot
from bench_processes import Processes, timed



def page_faults(work):
    """Minor page faults of this process in `work`: fresh pages taken from the system."""
    start = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    work()
    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt - start


def cpu_timed(work):
    """CPU seconds of this process (single-threaded here) in `work`: a busy machine's waits left out."""
    start = time.process_time()
    work()
    return time.process_time() - start


def main():
    program, frames, rounds = os.path.abspath(sys.argv[1]), [os.path.abspath(f) for f in sys.argv[2:-1]], int(sys.argv[-1])
    first = frames[0]
    scratch = tempfile.mkdtemp()
    shutil.copyfile(first, os.path.join(scratch, "rotain.pgm"))
    os.chdir(scratch)  # the program reads rotain.pgm where it runs
    null = os.open(os.devnull, os.O_RDWR)
    actions = [(os.POSIX_SPAWN_DUP2, null, fd) for fd in (0, 1, 2)]

    program_cpu = []

    def program_run():
        pid = os.posix_spawn(program, [program], os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        if status != 0:
            raise RuntimeError("the anglerot run failed")
        program_cpu.append(usage.ru_utime + usage.ru_stime)

    workspace = anglerot.Workspace()
    expected = anglerot.measure_file(first, workspace).angle_text
    half = len(frames) // 2
    processes = Processes([lambda share=share: all(m.status == 0 for m in anglerot.measure_files(share))
                           for share in (frames[:half], frames[half:])], rounds)
    times = {name: [] for name in ("measure_file", "measure_read_pgm", "program_run", "files_two_threads",
                                   "files_one_thread", "two_processes", "measure_file_cpu")}
    faults = {"kept workspace": [], "fresh workspace": []}
    for _ in range(rounds):
        times["measure_file"].append(timed(lambda: anglerot.measure_file(first, workspace)))
        times["measure_read_pgm"].append(timed(lambda: anglerot.measure(anglerot.read_pgm(first))))
        times["program_run"].append(timed(program_run))
        times["files_two_threads"].append(timed(lambda: anglerot.measure_files(frames, threads=2)))
        times["files_one_thread"].append(timed(lambda: anglerot.measure_files(frames, threads=1)))
        times["two_processes"].append(timed(processes.round))
        times["measure_file_cpu"].append(cpu_timed(lambda: anglerot.measure_file(first, workspace)))
        faults["kept workspace"].append(page_faults(lambda: anglerot.measure_file(first, workspace)))
        faults["fresh workspace"].append(page_faults(lambda: anglerot.measure_file(first)))
    processes.close()
    shutil.rmtree(scratch)
    assert anglerot.measure_file(first, workspace).angle_text == expected
    times["program_cpu"] = program_cpu
    med = {name: statistics.median(t) for name, t in times.items()}
    print(f"medians of {rounds} rounds, {len(frames)} frames, seconds: " +
          ", ".join(f"{name} {value:.4f}" for name, value in med.items()))
    print("page faults of one measure_file(), median: " +
          ", ".join(f"{name} {statistics.median(n):.0f}" for name, n in faults.items()))
    for name, value, goal in (
            ("measure_file / program run", med["measure_file"] / med["program_run"], 0.9),
            ("measure_file / program run, CPU time", med["measure_file_cpu"] / med["program_cpu"], 0.9),
            ("measure(read_pgm) / program run", med["measure_read_pgm"] / med["program_run"], None),
            ("measure_files 2 threads / 2 processes", med["files_two_threads"] / med["two_processes"], 1.05),
            ("measure_files 2 threads / 1 thread", med["files_two_threads"] / med["files_one_thread"], None),
            ("2 processes / measure_files 1 thread", med["two_processes"] / med["files_one_thread"], None)):
        verdict = "" if goal is None else f"  (goal <= {goal}){'' if value <= goal else '  NOT MET'}"
        print(f"{name:40s} {value:6.3f}{verdict}")


if __name__ == "__main__":
    main()
