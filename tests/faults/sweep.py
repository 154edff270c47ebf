#!/usr/bin/python3
"""Runs the programs, the library and the Python module again and again with
one call of the system-call seam failing: the Nth of each kind, for N up to
the count a straight run makes (every N with --full, a spread sample else),
with that kind's usual error and with EINTR, which must change nothing.
Needs a build with ANGLEROT_FAULTS.

  sweep.py BUILD [--full] [--jobs J] [--only program,batch,library,python]
           [--scenario NAME] [--calls KIND,...] [--write-doc docs/reliability.md]

--scenario keeps the scenarios whose name starts with NAME ("anglerot-batch
watch"), --calls the call kinds named; both are for looking again at one
fault, so --write-doc refuses them.
"""
import argparse
import collections
import concurrent.futures
import errno
import itertools
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import scenarios  # noqa: E402

# The error each kind fails with (besides EINTR): what the system gives most.
ERRORS = {
    "open": errno.EIO, "read": errno.EIO, "pread": errno.EIO, "write": errno.ENOSPC, "fsync": errno.EIO,
    "rename": errno.EIO, "unlink": errno.EIO, "mmap": errno.ENOMEM, "madvise": errno.EAGAIN,
    "fork": errno.EAGAIN, "pipe": errno.ENOMEM, "waitpid": errno.EIO, "close": errno.EIO, "dup2": errno.EIO,
    "mkdir": errno.ENOSPC, "symlink": errno.ENOSPC, "exec": errno.ENOMEM, "send": errno.ENOMEM,
    "recv": errno.ENOMEM, "copy": errno.EIO, "poll": errno.ENOMEM, "alloc": errno.ENOMEM,
    "stat": errno.ENOENT, "fstat": errno.EIO, "seek": errno.ESPIPE, "truncate": errno.EIO,
    "chmod": errno.EPERM, "opendir": errno.ENOMEM, "readdir": errno.EIO, "realpath": errno.ENOENT,
    "getcwd": errno.ENOENT, "readlink": errno.ENOENT, "chdir": errno.ENOENT, "socket": errno.EMFILE,
    "memfd": errno.EMFILE, "inotify": errno.EMFILE, "watch": errno.ENOSPC, "signalfd": errno.EMFILE,
    "prctl": errno.EINVAL, "affinity": errno.EINVAL,
    # Not the answers these give most: EACCES is access's "no", EWOULDBLOCK
    # a lock another holds, each with a way of its own; these are failures.
    "access": errno.EIO, "lock": errno.ENOLCK,
}
SAMPLE_CASES = ("run-example-slit", "search-first-trial-probes-and-turns-back", "load-missing-file",
                "load-too-few-pixels", "search-dark-image")
SAMPLE_POSITIONS = 4
# Tried at every position even in the sample: where faults were found before
# (the batch's opens: /dev/null, its scratch folder, a worker's own files).
# Every position of these in the sample too: the faults mended there (a
# worker's scratch files, its refused message, its refused standard output).
SAMPLE_WHOLE = {("anglerot-batch plain", "open"), ("anglerot-batch plain", "send"), ("anglerot-batch plain", "write")}
TIMEOUT = 90


def cache_value(build, name):
    found = re.search(r"^%s:\w+=(.*)$" % name, (build / "CMakeCache.txt").read_text(), re.M)
    return found.group(1) if found else ""


def sanitizer_runtime(build):
    compiler = cache_value(build, "CMAKE_CXX_COMPILER")
    libs = [subprocess.run([compiler, "-print-file-name=" + n], capture_output=True, text=True).stdout.strip()
            for n in ("libasan.so", "libubsan.so")]
    return {"LD_PRELOAD": " ".join(libs), "ASAN_OPTIONS": "detect_leaks=0"}


def program_cases(build, full):
    cases = []
    for case in sorted((scenarios.SOURCE / "tests" / "e2e" / "cases").iterdir()):
        setup = case / "setup.sh"
        if setup.exists() and re.search(r"PREFIX|STDOUT|AS_NOBODY|SKIP|mkfifo|&", setup.read_text()):
            continue  # needs the e2e runner's own arrangements
        if full or case.name in SAMPLE_CASES:
            cases.append(ProgramWithSetup(build, case))
    return cases


class ProgramWithSetup(scenarios.ProgramCase):
    def setup(self, folder):
        super().setup(folder)
        if (self.case_dir / "setup.sh").exists():
            subprocess.run(["bash", "-c", 'source "$CASE_DIR/setup.sh"'], cwd=folder, check=True,
                           env=dict(os.environ, CASE_DIR=str(self.case_dir)))


def all_scenarios(build, args):
    wanted = set(args.only.split(","))
    found = []
    if "program" in wanted:
        found += program_cases(build, args.full)
    if "batch" in wanted:
        plain = scenarios.BatchCase(build, "plain")
        found += [plain, scenarios.BatchCase(build, "resume", plain), scenarios.BatchCase(build, "watch"),
                  scenarios.BatchCase(build, "program")]
    python_env = {"PYTHONPATH": str(build / "python" / "site"), "PYTHONDONTWRITEBYTECODE": "1"}
    if cache_value(build, "ANGLEROT_SANITIZE") == "ON":
        python_env.update(sanitizer_runtime(build))
    if "library" in wanted:
        found.append(scenarios.ModuleCase(build, "library", {}))
    if "python" in wanted and (build / "python" / "site" / "anglerot").exists():
        found.append(scenarios.ModuleCase(build, "python", python_env))
    return found


class Sweep:
    def __init__(self, root, jobs):
        self.root, self.jobs, self.serial = root, jobs, itertools.count(1)
        self.base_env = {k: v for k, v in os.environ.items() if not k.startswith("ANGLEROT_FAULT")}

    def folder(self, scenario):
        folder = self.root / ("run%06d" % next(self.serial))
        folder.mkdir()
        scenario.setup(folder)
        return folder, scenarios.snapshot(folder)

    def straight(self, scenario):
        folder, before = self.folder(scenario)
        counts_file = folder.parent / (folder.name + ".counts")
        run = scenario.run(folder, dict(self.base_env, ANGLEROT_FAULT_COUNTS=str(counts_file)), TIMEOUT)
        counts = collections.Counter()
        for line in counts_file.read_text().splitlines() if counts_file.exists() else []:
            for field in line.split()[1:]:
                kind, n = field.split("=")
                counts[kind] = max(counts[kind], int(n))
        run.program_runs = scenarios.program_runs(counts_file.read_text() if counts_file.exists() else "")
        if hasattr(scenario, "learn"):
            scenario.learn(run)
        return run, before, counts

    def faulted(self, scenario, straight, kind, nth, error):
        folder, before = self.folder(scenario)
        env = dict(self.base_env, ANGLEROT_FAULT_CALL=kind, ANGLEROT_FAULT_AT=str(nth),
                   ANGLEROT_FAULT_ERRNO=errno.errorcode[error])
        if isinstance(scenario, scenarios.BatchCase):
            # Which processes ended: the judge counts the runs of the program.
            counts = folder.parent / (folder.name + ".counts")
            env["ANGLEROT_FAULT_COUNTS"] = str(counts)
        run = scenario.run(folder, env, TIMEOUT)
        if isinstance(scenario, scenarios.BatchCase):
            verdict = scenario.judge(run, straight, before, os.strerror(error), folder, self.base_env, TIMEOUT, env,
                                     counts)
        else:
            verdict = scenario.judge(run, straight, before, os.strerror(error))
        if error == errno.EINTR and verdict != "same":
            verdict = "wrong: an interrupted call changed the run (%s)" % verdict
        return verdict


def known_open():
    """Faults the sweep has found and that are not mended yet, from
    known_open.txt: "SCENARIO | CALL | OUTCOME" (each a prefix; # comments)."""
    known = []
    for line in Path(__file__).with_name("known_open.txt").read_text().splitlines():
        line = line.split("#")[0].strip()
        if line:
            known.append(tuple(part.strip() for part in line.split("|")))
    return known


def is_known(known, scenario, kind, verdict):
    return any(scenario.startswith(s) and kind == k and verdict.startswith(v) for s, k, v in known)


def positions(count, full):
    if full or count <= SAMPLE_POSITIONS:
        return list(range(1, count + 1))
    step = (count - 1) / (SAMPLE_POSITIONS - 1)
    return sorted({1 + round(i * step) for i in range(SAMPLE_POSITIONS)})


def sweep(args):
    build = Path(args.build).resolve()
    if cache_value(build, "ANGLEROT_FAULTS") != "ON":
        sys.exit("sweep.py: %s is not built with ANGLEROT_FAULTS" % build)
    started = time.monotonic()
    tally = collections.defaultdict(collections.Counter)  # (scenario kind, call kind) -> verdicts
    problems, still_open = [], []
    known = known_open()
    with tempfile.TemporaryDirectory(prefix="anglerot-sweep.") as root:
        s = Sweep(Path(root), args.jobs)
        plan = []
        calls = set(args.calls.split(",")) if args.calls else None
        every = all_scenarios(build, args)
        for scenario in every:
            if args.scenario and not scenario.name.startswith(args.scenario):
                # The resumed batch starts from the plain one's straight run.
                if any(getattr(other, "plain", None) is scenario and other.name.startswith(args.scenario)
                       for other in every):
                    s.straight(scenario)
                continue
            straight, _, counts = s.straight(scenario)
            for kind, count in sorted(counts.items()):
                if kind not in ERRORS or count == 0 or (calls is not None and kind not in calls):
                    continue
                whole = args.full or (scenario.name, kind) in SAMPLE_WHOLE
                for nth in positions(count, whole):
                    plan.append((scenario, straight, kind, nth, ERRORS[kind]))
                for nth in positions(count, args.full) if args.full else [max(1, count // 2)]:
                    plan.append((scenario, straight, kind, nth, errno.EINTR))
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = {pool.submit(s.faulted, *p): p for p in plan}
            for future in concurrent.futures.as_completed(futures):
                scenario, _, kind, nth, error = futures[future]
                verdict = future.result()
                label = "interrupted" if error == errno.EINTR else verdict.split(":")[0]
                if error == errno.EINTR and verdict == "same":
                    label = "interrupted, same"
                tally[(scenario.kind, kind)][label] += 1
                if not verdict.startswith(("same", "failed", "frame failed", "report refused")):
                    line = "%s, %s #%d %s: %s" % (scenario.name, kind, nth, errno.errorcode[error], verdict)
                    if is_known(known, scenario.name, kind, verdict):
                        tally[(scenario.kind, kind)][label] -= 1
                        tally[(scenario.kind, kind)]["known open: " + label] += 1
                        still_open.append(line)
                    else:
                        problems.append(line)
    took = time.monotonic() - started
    for p in sorted(still_open):
        print("KNOWN OPEN", p)
    for p in sorted(problems):
        print("PROBLEM", p)
    print(table(tally))
    print("%d faulted runs in %.0f s, %d problems, %d known open" % (sum(sum(c.values()) for c in tally.values()),
                                                                      took, len(problems), len(still_open)))
    if args.write_doc:
        write_doc(Path(args.write_doc), tally, took, args, problems, still_open)
    return 1 if problems else 0


def table(tally):
    lines = ["| runs of | call | positions tried | outcomes |", "|---|---|---|---|"]
    for (scenario_kind, kind), verdicts in sorted(tally.items()):
        outcome = ", ".join("%s %d" % (v, n) for v, n in sorted(verdicts.items()) if n)
        lines.append("| %s | `%s` (%s) | %d | %s |" % (scenario_kind, kind, errno.errorcode[ERRORS[kind]],
                                                    sum(verdicts.values()), outcome))
    return "\n".join(lines)


def write_doc(path, tally, took, args, problems, still_open):
    """Fills the block of this kind of sweep (whole or sample) in `path`."""
    mode = "whole" if args.full else "sample"
    begin, end = "<!-- sweep %s: begin -->" % mode, "<!-- sweep %s: end -->" % mode
    text = path.read_text()
    body = "\n".join([
        begin,
        "Made by `tests/faults/sweep.py BUILD %s--only %s --write-doc` on the %s build: %d faulted runs in %.0f s "
        "with %d jobs, %d problems, %d known open (`tests/faults/known_open.txt`)." % ("--full " if args.full else "", args.only,
                                        "sanitizer" if cache_value(Path(args.build), "ANGLEROT_SANITIZE") == "ON"
                                        else "release", sum(sum(c.values()) for c in tally.values()), took,
                                        args.jobs, len(problems), len(still_open)),
        "",
        table(tally),
        end,
    ])
    if begin in text:
        text = re.sub(re.escape(begin) + ".*?" + re.escape(end), lambda _: body, text, flags=re.S)
    else:
        text = text.rstrip("\n") + "\n\n" + body + "\n"
    path.write_text(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--full", action="store_true", help="every position, every e2e case")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", default="program,batch,library,python")
    parser.add_argument("--scenario", metavar="NAME", help="only the scenarios whose name starts with NAME")
    parser.add_argument("--calls", metavar="KIND,...", help="only these call kinds")
    parser.add_argument("--write-doc", metavar="FILE")
    args = parser.parse_args()
    if args.write_doc and (args.scenario or args.calls):
        parser.error("--write-doc fills the sweep's table, which --scenario or --calls would leave part-empty")
    sys.exit(sweep(args))


if __name__ == "__main__":
    main()
