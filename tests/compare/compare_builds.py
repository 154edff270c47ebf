#!/usr/bin/python3
"""Runs two release builds of anglerot on the same inputs and reports every
difference in what they do: a unified diff per item that differs, then a
summary. Exit status 0 when everything is equal, 1 on any difference, 2 when
the comparison cannot be made (a build or a tool missing).

    tests/compare/compare_builds.py BEFORE_BUILD AFTER_BUILD [--keep DIR] [--allow-reason-changes]

Each build is a release build folder; its source tree is the CMAKE_HOME_DIRECTORY
of its CMakeCache.txt. The inputs come from the AFTER build's source tree (its
tests/e2e/cases and examples/rotain.pgm) and from frames made once, before
either build runs, with the AFTER build's make_example, ImageMagick's convert
and astropy (fits_frames.py), as the batch's frame tests make theirs; both
builds read the very same files.

What is compared, byte for byte:
  anglerot/CASE/...   the program on every case of tests/e2e/cases, run as
                      tests/e2e/run_case.sh runs it (capture_case.sh): exit
                      status, standard output (or where it went), standard
                      error, rota.in (its kind, mode and bytes), the names,
                      kinds, modes, sizes and hashes of what the scratch
                      directory holds afterwards, and check.sh's outcome;
  batch/RUN/...       anglerot-batch on one folder of frames (the cases' plain
                      maps, failing ones included, slits of several sizes,
                      binary PGM, PNG, TIFF and FITS frames, refused frames,
                      awkward names, a file that is not a frame) and a missing
                      path: standard output, standard error, exit status, and
                      the CSV and the HTML report it writes. The runs: a plain
                      run; the CSV on standard output; --run-program; --shard
                      1/2 and 2/2; --report; a resume with --report from a CSV
                      of the 16-column form (before the reason column: every
                      other row of the BEFORE build's plain run); --retry-failed
                      on that; --help, --version and a usage error;
  library/...         the Python module (library_driver.py): read_pgm(),
                      measure() (also on a uint16 Fortran-order copy),
                      measure_file() fresh and with one Workspace for all,
                      measure_files() with 1 and 2 threads, on every frame:
                      every public attribute of each result and to_dict();
                      the errors of refused arrays and paths;
  example/...         examples/python/measure_folder.py of each build's own
                      source tree on the frames: its output and status (not the
                      picture, which matplotlib writes). examples/ has no C++
                      program that prints results.

CSV files are compared field by field, every column but `version`; a `reason`
that differs is listed apart as "reason changed", which fails the comparison
unless --allow-reason-changes is given; the bytes of the file with those two
columns blanked must be equal too (quoting, line ends).

What is normalised, and nothing else (in every text compared, before comparing):
  - the absolute path of the comparison's work folder -> <WORK> (both builds
    run in the same folder, one after the other, so their paths agree anyway);
  - each build's own folder -> <BUILD>, and its source tree -> <SOURCE>;
  - the version: "anglerot X" and "anglerot-batch X", X being what that
    build's `anglerot-batch --version` prints, -> "anglerot <VERSION>" and
    "anglerot-batch <VERSION>"; the module's __version__ '<X>' -> '<VERSION>';
    the CSV's `version` column is left out;
  - the batch's scratch folders, anglerot-batch.PID.XXXXXX ->
    anglerot-batch.<PID>.<XXXXXX>.
No time needs normalising: the frames are the same files for both builds, so
their modification times in the CSV agree, and nothing else printed holds a time.

--keep DIR keeps the work folder there: inputs/ (the frames, the 16-column
CSV), before/ and after/ (everything each build wrote) and diffs/ (each
difference in full; the report clips long lines and long diffs).
"""
import argparse
import difflib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
TIMEOUT = 600
SHOWN_LINES = 150  # of one item's diff in the report
SHOWN_WIDTH = 300  # characters of one line of it


class CannotCompare(Exception):
    pass


def note(text):
    print(text, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- the builds

class Build:
    """A build folder, its programs and its source tree."""

    def __init__(self, path):
        self.dir = os.path.realpath(path)
        cache = os.path.join(self.dir, "CMakeCache.txt")
        if not os.path.isfile(cache):
            raise CannotCompare(f"{path}: no CMakeCache.txt, not a build folder")
        settings = {}
        with open(cache, encoding="utf-8", errors="surrogateescape") as f:
            for line in f:
                m = re.match(r"([A-Za-z_0-9]+):[A-Z]+=(.*)$", line.rstrip("\n"))
                if m:
                    settings[m.group(1)] = m.group(2)
        if "CMAKE_HOME_DIRECTORY" not in settings:
            raise CannotCompare(f"{cache} names no CMAKE_HOME_DIRECTORY")
        self.source = os.path.realpath(settings["CMAKE_HOME_DIRECTORY"])
        self.site = settings.get("ANGLEROT_PYTHON_BUILD_DIR", os.path.join(self.dir, "python", "site"))
        programs = self._programs()
        missing = [n for n in ("anglerot", "anglerot-batch") if n not in programs]
        if missing:
            raise CannotCompare(f"{self.dir}: no {' or '.join(missing)} (build them first)")
        if not os.path.isdir(os.path.join(self.site, "anglerot")):
            raise CannotCompare(f"{self.dir}: no Python module in {self.site} (build anglerot_python first)")
        self.anglerot = programs["anglerot"]
        self.batch = programs["anglerot-batch"]
        self.make_example = programs.get("make_example") or programs.get("batch_make_example")
        self.version = self._version()

    def _programs(self):
        """Executables of the build by name, the one nearest the top first."""
        found = {}
        for root, dirs, files in os.walk(self.dir):
            dirs[:] = sorted(d for d in dirs if d not in ("CMakeFiles", "Testing", "_deps"))
            for name in files:
                path = os.path.join(root, name)
                if name not in found and os.access(path, os.X_OK) and os.path.isfile(path):
                    found[name] = path
        return found

    def _version(self):
        try:
            done = subprocess.run([self.batch, "--version"], capture_output=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired):
            return None
        words = done.stdout.split()
        return words[-1] if done.returncode == 0 and words else None

    def normalise(self, data, work):
        """The text with what must differ between two builds replaced (see the docstring)."""
        for path, name in ((work, b"<WORK>"), (self.dir, b"<BUILD>"), (self.source, b"<SOURCE>")):
            data = data.replace(os.fsencode(path), name)
        if self.version:
            v = re.escape(self.version)
            data = re.sub(rb"\b(anglerot(?:-batch)? )" + v + rb"(?!\.?\d|\w)", rb"\1<VERSION>", data)
            data = data.replace(b"'" + self.version + b"'", b"'<VERSION>'")
        return re.sub(rb"anglerot-batch\.\d+\.[A-Za-z0-9]{6}", b"anglerot-batch.<PID>.<XXXXXX>", data)


# ---------------------------------------------------------------- the inputs

# Plain maps from make_example: name, arguments (width, height[, tilt, seed]).
SLITS = [
    ("slit.pgm", ["300", "200"]),
    ("narrow.pgm", ["180", "240"]),
    ("odd.pgm", ["181", "97"]),
    ("small.pgm", ["60", "40"]),
    ("tilt-1.5-seed-1.pgm", ["40", "640", "1.5", "1"]),
    ("tilt-0.8-seed-7.pgm", ["80", "400", "0.8", "7"]),
]
# Frames made by ImageMagick from those maps: [coder:]name, convert's arguments before the output.
CONVERTED = [
    ("png8.png", ["slit.pgm", "-depth", "8"]),
    ("png16.png", ["slit.pgm", "-depth", "16"]),
    ("png16-interlaced.png", ["slit.pgm", "-depth", "16", "-interlace", "PNG"]),
    ("png16-best.png", ["narrow.pgm", "-depth", "16", "-define", "png:compression-level=9"]),
    ("tiff8.tif", ["slit.pgm", "-depth", "8"]),
    ("tiff16-none.tif", ["slit.pgm", "-depth", "16", "-compress", "none"]),
    ("tiff16-deflate.tif", ["slit.pgm", "-depth", "16", "-compress", "zip"]),
    ("tiff16-lzw.tif", ["narrow.pgm", "-depth", "16", "-compress", "lzw"]),
    ("tiff16-tiled.tif", ["narrow.pgm", "-depth", "16", "-define", "tiff:tile-geometry=64x48"]),
    ("tiff16-bottom-up.tif", ["narrow.pgm", "-depth", "16", "-orient", "bottom-left"]),
    ("tiff16-mirrored.tif", ["narrow.pgm", "-depth", "16", "-orient", "top-right"]),
    ("tiff16-big-endian.tif", ["slit.pgm", "-depth", "16", "-define", "tiff:endian=msb"]),
    ("tiff16-strips.tif", ["odd.pgm", "-depth", "16", "-compress", "none", "-define", "tiff:rows-per-strip=7"]),
    ("tiff8-tiled-mirrored.tif", ["odd.pgm", "-depth", "8", "-compress", "none", "-define",
                                  "tiff:tile-geometry=48x32", "-orient", "top-right"]),
    ("pgm:p5-8", ["slit.pgm", "-depth", "8"]),
    ("p5-16.PGM", ["narrow.pgm", "-depth", "16"]),
    ("pgm:p5-8-odd", ["odd.pgm", "-depth", "8"]),
    ("pgm:p5-16-odd", ["odd.pgm", "-depth", "16"]),
    # Refused as they are.
    ("PNG24:colour.png", ["small.pgm", "-fill", "red", "-draw", "point 1,1"]),
    ("alpha.png", ["small.pgm", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "-type", "GrayscaleAlpha"]),
    ("four-bits.png", ["small.pgm", "-depth", "4"]),
    ("colour.tif", ["small.pgm", "-type", "TrueColor"]),
    ("float.tif", ["small.pgm", "-depth", "32", "-define", "quantum:format=floating-point"]),
    ("turned.tif", ["small.pgm", "-depth", "16", "-orient", "right-top"]),
    ("colour.ppm", ["small.pgm", "-type", "TrueColor", "-depth", "8"]),
    ("too-wide.png", ["-size", "2201x3", "xc:gray", "-depth", "16"]),
    ("too-tall.tif", ["-size", "3x2201", "xc:gray", "-depth", "16"]),
]
# Frames cut short: name, the whole frame as [coder:]name and convert's arguments, bytes kept.
CUT = [
    ("cut.png", "png:whole-png", ["small.pgm", "-depth", "16"], 300),
    ("cut.tif", "tiff:whole-tif", ["small.pgm", "-depth", "16", "-compress", "none"], 3000),
    ("cut.p5", "pgm:whole-p5", ["small.pgm", "-depth", "16"], 1000),
]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def tiff(entries, tail=b""):
    """A little-endian TIFF of one directory: (tag, type, value) entries, then tail."""
    ifd = struct.pack("<H", len(entries)) + b"".join(
        struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
        for tag, kind, value in entries) + struct.pack("<I", 0)
    return b"II*\x00" + struct.pack("<I", 8) + ifd + tail


def small_tiff(photometric):  # 4 x 4, 8 bits, one strip after the directory
    return tiff([(256, 3, 4), (257, 3, 4), (258, 3, 8), (259, 3, 1), (262, 3, photometric), (273, 4, 8 + 2 + 9 * 12 + 4),
                 (277, 3, 1), (278, 3, 4), (279, 4, 16)], bytes(range(16)))


# Frames written byte by byte: hostile or odd headers, and a file that is not a frame.
WRITTEN = {
    "bad-header.pgm": b"P2\n3 x\n",
    "zero-side.p5": b"P5\n0 5\n255\n",
    "maxval.p5": b"P5\n4 4\n70000\n",
    "huge.p5": b"P5\n99999999999 99999999999\n255\n",
    "huge.png": b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 65535, 65535, 16, 0, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""),
    "huge.tif": tiff([(256, 4, 100000), (257, 4, 100000), (258, 3, 16), (262, 3, 1), (273, 4, 8), (277, 3, 1),
                      (278, 4, 100000), (279, 4, 2000000000)]),
    "white-is-zero.tif": small_tiff(0),
    "cut-strip.tif": small_tiff(1)[:-5],
    "notes.txt": b"Not a frame: the batch names it among the files it skips.\n",
}


def run(command, **kwargs):
    """A subprocess whose failure to start or to end in time is a result, not a crash."""
    try:
        done = subprocess.run(command, capture_output=True, timeout=TIMEOUT, **kwargs)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired as expired:
        return "timeout", expired.stdout or b"", (expired.stderr or b"") + f"\n(killed after {TIMEOUT} s)".encode()
    except OSError as error:
        return "not started", b"", str(error).encode()


def make_inputs(inputs, build):
    """The frames both builds measure, in inputs/frames, and the cases, from build's tree."""
    for tool, where in (("convert", "ImageMagick"), ):
        if not shutil.which(tool):
            raise CannotCompare(f"{tool} ({where}) is missing: scripts/install-deps installs it")
    if not build.make_example:
        raise CannotCompare(f"{build.dir}: no make_example (build it first)")
    sources, frames = os.path.join(inputs, "sources"), os.path.join(inputs, "frames")
    os.makedirs(sources)
    os.makedirs(frames)

    def must(command, what, **kwargs):
        status, out, err = run(command, **kwargs)
        if status != 0:
            raise CannotCompare(f"could not make {what}: {err.decode(errors='replace').strip()}")
        return out

    for name, arguments in SLITS:
        with open(os.path.join(sources, name), "wb") as f:
            f.write(must([build.make_example] + arguments, name))
        shutil.copyfile(os.path.join(sources, name), os.path.join(frames, name))
    cases = os.path.join(build.source, "tests", "e2e", "cases")
    for case in sorted(os.listdir(cases)):
        pgm = os.path.join(cases, case, "rotain.pgm")
        if os.path.isfile(pgm) and not os.path.islink(pgm):
            shutil.copyfile(pgm, os.path.join(frames, case + ".pgm"))
    shutil.copyfile(os.path.join(build.source, "examples", "rotain.pgm"),
                    os.path.join(frames, 'with space, comma and "quote".pgm'))
    shutil.copyfile(os.path.join(sources, "small.pgm"), os.path.join(frames, "<img src=x onerror=alert(1)>.pgm"))
    for output, arguments in CONVERTED:
        coder, _, name = output.rpartition(":")
        status, _, err = run(["convert"] + arguments + [(coder + ":" if coder else "") + os.path.join(frames, name)],
                             cwd=sources)
        # convert writes the floating-point TIFF and still complains of its tag 317.
        if not os.path.isfile(os.path.join(frames, name)):
            raise CannotCompare(f"could not make {name}: {err.decode(errors='replace').strip()}")
    for name, whole, arguments, kept in CUT:
        must(["convert"] + arguments + [whole], name, cwd=sources)
        with open(os.path.join(sources, whole.split(":")[1]), "rb") as f:
            data = f.read(kept)
        with open(os.path.join(frames, name), "wb") as f:
            f.write(data)
    for name, data in WRITTEN.items():
        with open(os.path.join(frames, name), "wb") as f:
            f.write(data)
    must([PYTHON, os.path.join(HERE, "fits_frames.py"), sources, frames], "the FITS frames (astropy)")
    # Mode 644 whatever the umask: anglerot --run-program copies them read-only anyway.
    for name in os.listdir(frames):
        os.chmod(os.path.join(frames, name), 0o644)
    return sorted(os.listdir(frames)), cases


# ---------------------------------------------------------------- one build's runs

def csv_records(data):
    """The records of an RFC 4180 CSV: lists of (value, start, end) fields, end
    and start giving the field's bytes as written; None when the quoting breaks."""
    records, fields, i, n = [], [], 0, len(data)
    while i < n:
        start = i
        if data[i:i + 1] == b'"':
            value, i = bytearray(), i + 1
            while True:
                j = data.find(b'"', i)
                if j < 0:
                    return None
                value += data[i:j]
                if data[j + 1:j + 2] == b'"':
                    value += b'"'
                    i = j + 2
                else:
                    i = j + 1
                    break
            value = bytes(value)
        else:
            ends = [p for p in (data.find(b",", i), data.find(b"\r\n", i), data.find(b"\n", i)) if p >= 0]
            i = min(ends) if ends else n
            value = data[start:i]
        fields.append((value, start, i))
        if data.startswith(b",", i):
            i += 1
            if i == n:
                fields.append((b"", n, n))
        elif data.startswith(b"\r\n", i) or data.startswith(b"\n", i):
            # A bare line feed ends a record too; the bytes compared still tell them apart.
            i += 1 if data[i:i + 1] == b"\n" else 2
            records.append(fields)
            fields = []
        elif i != n:
            return None
    if fields:
        records.append(fields)
    return records


def sixteen_column_csv(data):
    """Every other row of a CSV in the form before the reason column, or None."""
    records = csv_records(data)
    if not records or b"reason" not in [v for v, _, _ in records[0]]:
        return None
    reason = [v for v, _, _ in records[0]].index(b"reason")
    lines = []
    for k, record in enumerate(records):
        if k == 0 or k % 2 == 1:
            lines.append(b",".join(data[s:e] for c, (_, s, e) in enumerate(record) if c != reason) + b"\r\n")
    return b"".join(lines)


class Side:
    """Everything one build did, by item name: ("text" or "csv", normalised bytes)."""

    def __init__(self, label, build, work):
        self.label, self.build, self.work = label, build, work
        self.items = {}

    def add(self, name, data, kind="text"):
        self.items[name] = (kind, None if data is None else self.build.normalise(data, self.work))

    def add_run(self, name, result, files=()):
        status, out, err = result
        self.add(name + "/status", f"{status}\n".encode())
        self.add(name + "/stdout", out)
        self.add(name + "/stderr", err)
        for file_name in files:
            path = os.path.join(self.work, "run", file_name)
            data = open(path, "rb").read() if os.path.isfile(path) else None
            self.add(name + "/" + file_name, data, "csv" if file_name.endswith(".csv") else "text")


def read_or_none(path):
    return open(path, "rb").read() if os.path.isfile(path) else None


def run_side(label, build, work, cases, frames, seed):
    """Runs one build on everything, in work/run, then moves that folder to work/LABEL."""
    side = Side(label, build, work)
    here = os.path.join(work, "run")
    os.makedirs(os.path.join(here, "tmp"))
    os.symlink(os.path.join(work, "inputs", "frames"), os.path.join(here, "frames"))
    started = time.monotonic()

    note(f"{label}: anglerot on {len(os.listdir(cases))} cases")
    for case in sorted(os.listdir(cases)):
        out = os.path.join(here, "cases", case)
        status, _, err = run(["bash", os.path.join(HERE, "capture_case.sh"), os.path.join(cases, case), build.anglerot,
                              out])
        if status != 0:
            side.add(f"anglerot/{case}/capture", f"capture_case.sh: {status}\n".encode() + err)
        for aspect in ("status", "stdout", "stdout.where", "stderr", "rota.in.kind", "rota.in", "files", "check",
                       "skipped", "setup-failed"):
            data = read_or_none(os.path.join(out, aspect))
            if data is not None:
                side.add(f"anglerot/{case}/{aspect}", data)

    note(f"{label}: anglerot-batch")
    env = dict(os.environ, TMPDIR=os.path.join(here, "tmp"))

    def batch(name, arguments, files=()):
        side.add_run("batch/" + name, run([build.batch] + arguments, cwd=here, env=env, stdin=subprocess.DEVNULL), files)

    paths = ["frames", "missing.pgm"]
    batch("plain", ["--jobs", "2", "--output", "plain.csv"] + paths, ["plain.csv"])
    status, out, err = run([build.batch, "--jobs", "2"] + paths, cwd=here, env=env, stdin=subprocess.DEVNULL)
    side.add("batch/to-stdout/status", f"{status}\n".encode())
    side.add("batch/to-stdout/stdout.csv", out, "csv")
    side.add("batch/to-stdout/stderr", err)
    batch("run-program", ["--jobs", "2", "--run-program", "--output", "program.csv"] + paths, ["program.csv"])
    for k in (1, 2):
        batch(f"shard-{k}-of-2", ["--jobs", "2", "--shard", f"{k}/2", "--output", f"shard-{k}.csv"] + paths,
              [f"shard-{k}.csv"])
    batch("report", ["--jobs", "2", "--output", "report.csv", "--report", "report.html"] + paths,
          ["report.csv", "report.html"])
    if seed is None:
        seed = sixteen_column_csv(read_or_none(os.path.join(here, "plain.csv")) or b"")
        if seed is None:
            note(f"{label}: its plain run wrote no CSV to make the 16-column one from; the resume starts afresh")
        else:
            with open(os.path.join(work, "inputs", "sixteen-columns.csv"), "wb") as f:
                f.write(seed)
    if seed is not None:
        with open(os.path.join(here, "resumed.csv"), "wb") as f:
            f.write(seed)
    batch("resume-16-columns", ["--jobs", "2", "--output", "resumed.csv", "--report", "resumed.html"] + paths,
          ["resumed.csv", "resumed.html"])
    shutil.copyfile(os.path.join(here, "resumed.csv"), os.path.join(here, "retried.csv"))
    batch("retry-failed", ["--jobs", "2", "--retry-failed", "--output", "retried.csv"] + paths, ["retried.csv"])
    batch("help", ["--help"])
    batch("version", ["--version"])
    batch("usage-error", ["--shard", "3/2", "frames"])

    note(f"{label}: the Python module")
    lib = os.path.join(here, "library")
    os.makedirs(lib)
    py_env = dict(os.environ, PYTHONPATH=build.site, PYTHONDONTWRITEBYTECODE="1", TMPDIR=os.path.join(here, "tmp"),
                  MPLCONFIGDIR=os.path.join(here, "tmp", "matplotlib"), MPLBACKEND="Agg")
    frame_paths = ["frames/" + name for name in frames] + ["missing.pgm"]
    status, out, err = run([PYTHON, os.path.join(HERE, "library_driver.py"), lib] + frame_paths, cwd=here, env=py_env)
    side.add_run("library/driver", (status, out, err))
    for name in sorted(os.listdir(lib)):
        side.add("library/" + name, read_or_none(os.path.join(lib, name)))
    example = os.path.join(build.source, "examples", "python", "measure_folder.py")
    if os.path.isfile(example):
        side.add_run("example/measure_folder.py", run([PYTHON, example, "frames", "example.png"], cwd=here, env=py_env))
    else:
        side.add("example/measure_folder.py", b"(not in this source tree)\n")

    os.rename(here, os.path.join(work, label))
    note(f"{label}: {time.monotonic() - started:.0f} s")
    return side, seed


# ---------------------------------------------------------------- comparing

def shown(line):
    """One line of bytes as readable text, every byte visible."""
    text = line.decode("utf-8", "backslashreplace").replace("\r", "\\r").replace("\t", "\\t")
    text = "".join(c if c.isprintable() or c == "\n" else f"\\x{ord(c):02x}" for c in text.rstrip("\n"))
    return text


def unified(name, before, after):
    a = [shown(line) for line in (before or b"(absent)\n").splitlines()]
    b = [shown(line) for line in (after or b"(absent)\n").splitlines()]
    return list(difflib.unified_diff(a, b, f"before/{name}", f"after/{name}", lineterm="", n=2))


def flat(value):
    """A field on one line, told apart from every other field."""
    return value.replace(b"\\", b"\\\\").replace(b"\n", b"\\n").replace(b"\r", b"\\r")


def csv_views(data):
    """A CSV as three views: its fields but version and reason, one a line; its
    reasons by row; its bytes with those two columns blanked. None: not a CSV."""
    records = csv_records(data)
    if records is None or not records:
        return None
    header = [v for v, _, _ in records[0]]
    skip = {c: header[c] for c in range(len(header)) if header[c] in (b"version", b"reason")}
    fields, reasons, raw, at = [b"header: " + b",".join(flat(h) for h in header)], [], [], 0
    for k, record in enumerate(records[1:], 1):
        row = b"row %d %s | " % (k, flat(record[0][0]))
        for c, (value, start, end) in enumerate(record):
            column = header[c] if c < len(header) else b"column %d" % (c + 1)
            if skip.get(c) == b"reason":
                reasons.append(row + b"reason: " + flat(value))
            elif c not in skip:
                fields.append(row + column + b": " + flat(value))
            if c in skip:
                raw += [data[at:start], b"<" + skip[c].upper() + b">"]
                at = end
    raw.append(data[at:])
    return b"\n".join(fields) + b"\n", b"\n".join(reasons) + b"\n", b"".join(raw)


def compare(before, after, allow_reason_changes):
    """The differences: (item, kind of difference, unified diff lines)."""
    found = []
    for name in list(before.items) + [n for n in after.items if n not in before.items]:
        kind, a = before.items.get(name, ("text", None))
        _, b = after.items.get(name, ("text", None))
        if a == b:
            continue
        views = (csv_views(a or b""), csv_views(b or b"")) if kind == "csv" and a and b else (None, None)
        if None in views:
            found.append((name, "differs", unified(name, a, b)))
            continue
        (fields_a, reasons_a, raw_a), (fields_b, reasons_b, raw_b) = views
        if fields_a != fields_b:
            found.append((name, "differs", unified(name, fields_a, fields_b)))
        elif raw_a != raw_b:
            found.append((name, "differs (the same fields, written otherwise)", unified(name, raw_a, raw_b)))
        if reasons_a != reasons_b:
            found.append((name, "reason changed" + (" (allowed)" if allow_reason_changes else ""),
                          unified(name + " (reasons)", reasons_a, reasons_b)))
    return found


def report(found, before, after, keep):
    for name, what, diff in found:
        print(f"=== {name}: {what}")
        for line in diff[:SHOWN_LINES]:
            print(line if len(line) <= SHOWN_WIDTH else line[:SHOWN_WIDTH] + f"... ({len(line) - SHOWN_WIDTH} more)")
        if len(diff) > SHOWN_LINES:
            print(f"... {len(diff) - SHOWN_LINES} more lines" + (f" in {keep}/diffs" if keep else " (--keep DIR keeps them)"))
        if keep:
            os.makedirs(os.path.join(keep, "diffs"), exist_ok=True)
            with open(os.path.join(keep, "diffs", name.replace("/", "__") + ".diff"), "w") as f:
                f.write("\n".join(diff) + "\n")
    names = set(before.items) | set(after.items)
    differing = sorted({n for n, what, _ in found if not what.startswith("reason changed")})
    reasons = sorted({n for n, what, _ in found if what.startswith("reason changed")})
    equal = len(names - set(differing) - set(reasons))
    print(f"--- summary: {len(names)} items compared, {equal} equal, {len(differing)} differ, "
          f"{len(reasons)} with a changed reason")
    for name in differing:
        print(f"differs: {name}")
    for name in reasons:
        print(f"reason changed: {name}")
    if not found:
        print("all equal")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before", metavar="BEFORE_BUILD")
    parser.add_argument("after", metavar="AFTER_BUILD")
    parser.add_argument("--keep", metavar="DIR", help="keep the inputs, both builds' outputs and the diffs in DIR")
    parser.add_argument("--allow-reason-changes", action="store_true",
                        help="list a changed reason column without failing on it")
    args = parser.parse_args()
    try:
        before, after = Build(args.before), Build(args.after)
        if args.keep:
            if os.path.exists(args.keep) and os.listdir(args.keep):
                raise CannotCompare(f"--keep {args.keep}: not empty")
            os.makedirs(args.keep, exist_ok=True)
            work = os.path.realpath(args.keep)
        else:
            work = tempfile.mkdtemp(prefix="anglerot-compare.")
        try:
            note(f"inputs from {after.source}")
            frames, cases = make_inputs(os.path.join(work, "inputs"), after)
            side_before, seed = run_side("before", before, work, cases, frames, None)
            side_after, _ = run_side("after", after, work, cases, frames, seed)
            found = compare(side_before, side_after, args.allow_reason_changes)
            report(found, side_before, side_after, args.keep)
        finally:
            if not args.keep:
                subprocess.run(["chmod", "-R", "u+rwx", work], capture_output=True)
                shutil.rmtree(work, ignore_errors=True)
    except CannotCompare as error:
        print(f"compare_builds.py: {error}", file=sys.stderr)
        return 2
    except Exception:
        # Status 1 means "they differ": a fault of the comparison itself must not read so.
        traceback.print_exc()
        return 2
    failing = [f for f in found if not f[1].startswith("reason changed") or not args.allow_reason_changes]
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
