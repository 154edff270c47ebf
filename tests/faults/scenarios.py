"""The runs the fault sweep repeats: each sets up a fresh folder, names the
command, and judges a faulted run against the straight one."""
import csv
import io
import os
import re
import shutil
import signal
import struct
import subprocess
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer")


class Run:
    """What one run left: status (negative: killed by that signal, None:
    hung), its output and the files of its folder."""

    def __init__(self, status, stdout, stderr, files, scratch_left):
        self.status, self.stdout, self.stderr = status, stdout, stderr
        self.files, self.scratch_left = files, scratch_left


def snapshot(folder):
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


def execute(argv, folder, env, timeout, stdin=subprocess.DEVNULL, during=None):
    tmp = folder.parent / (folder.name + ".tmp")
    tmp.mkdir()
    env = dict(env, TMPDIR=str(tmp))
    try:
        process = subprocess.Popen(argv, cwd=folder, env=env, stdin=stdin, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True)
        if during is not None:
            during(process)
        try:
            out, err = process.communicate(timeout=timeout)
            status = process.returncode
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
            status = None
        left = sorted(p.name for p in tmp.iterdir())
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return Run(status, out, err.decode(errors="replace"), snapshot(folder), left)


def common_problems(run, straight_files, before_files):
    """What no run may ever leave, whatever failed."""
    if run.status is None:
        return "hang"
    if run.status < 0:
        return "crash (signal %d)" % -run.status
    if any(mark in run.stderr for mark in SANITIZER_MARKS):
        return "sanitizer report"
    if run.scratch_left:
        return "left in TMPDIR: " + " ".join(run.scratch_left)
    stray = set(run.files) - set(straight_files) - set(before_files)
    if stray:
        return "left behind: " + " ".join(sorted(stray))
    return None


def names_the_error(text, error_text):
    return error_text in text or "Memory allocation failed" in text or "out of memory" in text.lower()


class ProgramCase:
    """One end-to-end case of the program: rotain.pgm and rota.in as the
    case gives them."""

    kind = "program"

    def __init__(self, build, case_dir):
        self.program = str(build / "anglerot")
        self.case_dir = case_dir
        self.name = "anglerot " + case_dir.name

    def setup(self, folder):
        for source, target in (("rotain.pgm", "rotain.pgm"), ("rota.in.before", "rota.in")):
            if (self.case_dir / source).exists():
                shutil.copy(self.case_dir / source, folder / target)

    def run(self, folder, env, timeout):
        return execute([self.program], folder, env, timeout)

    def judge(self, run, straight, before, error_text):
        problem = common_problems(run, straight.files, before)
        if problem:
            return problem
        if (run.status, run.stdout, run.stderr, run.files) == (straight.status, straight.stdout, straight.stderr,
                                                               straight.files):
            return "same"
        if (run.status, run.files) == (straight.status, straight.files) and \
                straight.stdout.startswith(run.stdout) and subsequence(run.stderr, straight.stderr):
            # The refused write was the stop's own: a diagnostic line, or the
            # output it writes out last. Nothing is left to tell it by.
            return "failed, the stop's own write refused"
        rota = run.files.get("rota.in")
        if rota not in (before.get("rota.in"), straight.files.get("rota.in")):
            # The fatal stop writes out what is held, as the program's stop
            # always does, but only a complete record is cut after.
            written = straight.files.get("rota.in")
            if not (written and rota.startswith(written) and "line 128 " in run.stderr):
                return "rota.in half written"
        if run.status in (1, 2) and names_the_error(run.stderr, error_text):
            return "failed"
        # The diagnostic itself was the refused write: nothing can carry it.
        if run.status == 2 and run.stderr == "":
            return "failed, its diagnostic refused"
        return "wrong: status %s, stderr %r" % (run.status, run.stderr[-300:])


def subsequence(got, want):
    rest = iter(want.splitlines(True))
    return all(line in rest for line in got.splitlines(True))


# Columns that name where and when the frames were made, not what they gave.
PLACE_COLUMNS = ("canonical_path", "mtime")


def csv_rows(data):
    """The rows without the columns of PLACE_COLUMNS (each run makes its
    frames afresh in a folder of its own)."""
    if data is None:
        return None
    rows = list(csv.reader(io.StringIO(data.decode(errors="replace"), newline="")))
    if not rows:
        return []
    keep = [i for i, name in enumerate(rows[0]) if name not in PLACE_COLUMNS]
    return [tuple(r[i] for i in keep if i < len(r)) for r in rows]


# A row may go without its fingerprint, or a measured row without the whole
# of its assessment (best effort: the next run measures that frame again,
# which the resumed batch then shows); everything else must be the straight
# run's.
FINGERPRINT_COLUMNS = ("size", "content_hash")
ASSESSMENT_COLUMNS = ("range_low", "range_high", "fit_angle", "fit_error", "warnings")


def rows_match(got, want):
    if got is None or want is None or len(got) != len(want) or not got:
        return got == want
    optional = [i for i, name in enumerate(want[0]) if name in FINGERPRINT_COLUMNS]
    assessment = [i for i, name in enumerate(want[0]) if name in ASSESSMENT_COLUMNS]
    status = want[0].index("status") if "status" in want[0] else None
    for g, w in zip(sorted(got), sorted(want)):
        if len(g) != len(w):
            return False
        lost = status is not None and g[status] == "0" and all(g[i] == "" for i in assessment)
        if any(a != b and not (i in optional and a == "") and not (lost and i in assessment)
               for i, (a, b) in enumerate(zip(g, w))):
            return False
    return True


def program_runs(counts_text):
    """The runs of the program that ended, from a counts file: the processes
    that never forked (the batch forks, and so did whatever it forked)."""
    return sum(1 for line in counts_text.splitlines() if " fork=0 " in line + " ")


def same_rows(a, b):
    return a is not None and b is not None and sorted(a) == sorted(b)


def fits_of(pgm):
    """The plain grey map as a FITS frame of 16-bit values, its first stored
    row the map's last, as FITS shows them."""
    words = [w for line in pgm.decode().splitlines() if not line.startswith("#") for w in line.split()]
    width, height = int(words[1]), int(words[2])
    values = [int(w) for w in words[4:4 + width * height]]
    cards = ["%-8s= %20s" % card for card in (("SIMPLE", "T"), ("BITPIX", 16), ("NAXIS", 2), ("NAXIS1", width),
                                             ("NAXIS2", height))] + ["END"]
    header = "".join(card.ljust(80) for card in cards).ljust(2880).encode()
    rows = [values[r * width:(r + 1) * width] for r in range(height)]
    data = b"".join(struct.pack(">%dh" % width, *row) for row in reversed(rows))
    return header + data + bytes(-len(data) % 2880)


class BatchCase:
    """anglerot-batch on three small frames, with --report; `resume` starts
    from a CSV holding the first row, `watch` watches the frames' folder and
    is stopped by SIGTERM once its rows are in; `program` runs the program
    on the plain maps, with as many at once as the machine has cores, and its
    third frame is a FITS file."""

    kind = "batch"

    def __init__(self, build, variant, plain=None):
        self.build, self.variant, self.plain = build, variant, plain
        self.name = "anglerot-batch " + variant
        self.batch = str(build / "anglerot-batch")
        self.first_row = None

    def setup(self, folder):
        frames = folder / "frames"
        frames.mkdir()
        for name, tilt, seed in self.frames():
            pgm = subprocess.run([str(self.build / "make_example"), "40", "300", tilt, seed], stdout=subprocess.PIPE,
                                 check=True).stdout
            (frames / name).write_bytes(fits_of(pgm) if name.endswith(".fits") else pgm)
        if self.variant == "resume":
            (folder / "out.csv").write_bytes(self.plain.first_row)

    def frames(self):
        last = "f2.fits" if self.variant == "program" else "f2.pgm"
        return (("f0.pgm", "1.2", "3"), ("f1.pgm", "-0.7", "4"), (last, "2.5", "5"))

    def argv(self, retry=False):
        jobs = ["--run-program"] if self.variant == "program" else ["-j", "2"]
        if self.variant == "watch":
            return [self.batch] + jobs + ["-o", "out.csv", "--report", "report.html", "--watch", "frames"]
        argv = [self.batch] + jobs + ["-o", "out.csv", "--report", "report.html"]
        if retry:
            argv.append("--retry-failed")
        return argv + ["frames/" + name for name, _, _ in self.frames()]

    def run(self, folder, env, timeout):
        if self.variant != "watch":
            return execute(self.argv(), folder, env, timeout)

        def stop_when_done(process):
            deadline = time.monotonic() + timeout / 2
            while time.monotonic() < deadline and process.poll() is None:
                rows = csv_rows((folder / "out.csv").read_bytes()) if (folder / "out.csv").exists() else []
                if rows and len(rows) >= 4:
                    break
                time.sleep(0.05)
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)

        return execute(self.argv(), folder, env, timeout, during=stop_when_done)

    def learn(self, straight):
        """The straight run's first two lines become the resumed case's start."""
        if self.variant == "plain" and "out.csv" in straight.files:
            lines = straight.files["out.csv"].split(b"\r\n")
            self.first_row = b"\r\n".join(lines[:2]) + b"\r\n"

    def judge(self, run, straight, before, error_text, folder=None, env=None, timeout=60, fault_env=None,
              counts=None):
        problem = common_problems(run, straight.files, before)
        if problem:
            return problem
        out = run.files.get("out.csv")
        if out is not None and out != before.get("out.csv") and not out.endswith(b"\r\n"):
            return "CSV half written"
        if out == b"" and before.get("out.csv") is None:
            return "empty CSV left"
        report = run.files.get("report.html")
        if report is not None and report != before.get("report.html") and b"</html>" not in report[-64:]:
            return "report half written"
        rows_kept = rows_match(csv_rows(out), csv_rows(straight.files.get("out.csv")))
        if run.status == straight.status and rows_kept and run.stderr == straight.stderr:
            verdict = "same"
        elif run.status == straight.status and rows_kept and names_the_error(run.stderr, error_text):
            verdict = "report refused, rows kept"
        elif run.status == 2 and names_the_error(run.stderr, error_text):
            verdict = "failed"
        elif run.status == 1 and self._rows_failed_by(out, error_text):
            # Only the frame's own read may fail its row: rota.in and the
            # output in a worker's scratch folder are the batch's files. Its
            # opening or closing refused may fail the row only when a second
            # run met the refusal too, as every run of the program does when
            # the fault is in each of its processes.
            rows = csv_rows(out)[1:]
            if any(re.search(r"At line 128 of file anglerot", ",".join(r)) for r in rows):
                return "wrong: the batch's scratch file failed as if the frame had"
            refused = [r for r in rows if re.match(r"At line 12[79] of file anglerot", r[5])]
            verdict = "frame failed"
            if refused:
                if not all(self._met_by_every_run(r, folder, fault_env, timeout) for r in refused):
                    return "wrong: the batch's scratch file failed as if the frame had, once"
                if program_runs(counts.read_text() if counts.exists() else "") - straight.program_runs < len(refused):
                    return "wrong: the batch's scratch file failed as if the frame had, measured once"
                verdict = "frame failed, on every run"
        elif run.status == 2 and run.stderr == "":
            verdict = "failed, its diagnostic refused"
        elif run.status == straight.status and rows_kept and run.stderr == "":
            # The watch's parting line refused: the rows are all there.
            verdict = "same, its message refused"
        else:
            return "wrong: status %s, stderr %r" % (run.status, run.stderr[-300:])
        if self.variant != "watch" and folder is not None:
            again = execute(self.argv(retry=True), folder, env, timeout)
            if again.status != 0 or not same_rows(csv_rows(again.files.get("out.csv")),
                                                  csv_rows(straight.files.get("out.csv"))):
                return "resumed batch differs: status %s, %s" % (again.status, again.stderr[-200:])
        return verdict

    def _met_by_every_run(self, row, folder, fault_env, timeout):
        """Whether the program, run alone on the row's frame with the same
        fault, stops as the batch's run of it did."""
        alone = folder.parent / (folder.name + ".alone")
        alone.mkdir()
        try:
            shutil.copy(folder / row[0], alone / "rotain.pgm")
            env = {k: v for k, v in fault_env.items() if k != "ANGLEROT_FAULT_COUNTS"}
            ran = subprocess.run([str(self.build / "anglerot")], cwd=alone, env=env, stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=timeout)
        finally:
            shutil.rmtree(alone, ignore_errors=True)
        said = ran.stderr.decode(errors="replace")
        said = said[:-1] if said.endswith("\n") else said
        return str(ran.returncode) == row[1] and said.replace("\n", " | ") == row[5]

    @staticmethod
    def _rows_failed_by(out, error_text):
        rows = csv_rows(out) or []
        return any(r[1] != "0" and error_text in ",".join(r) for r in rows[1:])


class ModuleCase:
    """The library (a small C++ program over its public calls) or the Python
    module measuring a grey map, a workspace's file and a list in threads."""

    def __init__(self, build, kind, env):
        self.kind, self.build, self.extra_env = kind, build, env
        self.name = "library" if kind == "library" else "python module"

    def setup(self, folder):
        shutil.copy(SOURCE / "examples" / "rotain.pgm", folder / "a.pgm")
        shutil.copy(SOURCE / "examples" / "rotain.pgm", folder / "b.pgm")

    def run(self, folder, env, timeout):
        env = dict(env, **self.extra_env)
        if self.kind == "library":
            return execute([str(self.build / "tests" / "library_faults"), "a.pgm", "b.pgm"], folder, env, timeout)
        return execute(["/usr/bin/python3", str(Path(__file__).with_name("module_calls.py")), "a.pgm", "b.pgm"],
                       folder, env, timeout)

    def judge(self, run, straight, before, error_text):
        problem = common_problems(run, straight.files, before)
        if problem:
            return problem
        if run.status != 0:
            return "wrong: status %s, stderr %r" % (run.status, run.stderr[-300:])
        if run.stdout == straight.stdout:
            return "same"
        # Each call prints its status and diagnostic: a failed one names why.
        for got, want in zip(run.stdout.decode().splitlines(), straight.stdout.decode().splitlines()):
            if got != want and not names_the_error(got, error_text) and "skipped: nothing read" not in got:
                return "wrong: %r instead of %r" % (got, want)
        return "failed"
