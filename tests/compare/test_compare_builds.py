"""compare_builds.py against fabricated builds: fake anglerot, anglerot-batch,
make_example and Python module written here, in folders with a CMakeCache.txt,
over a small source tree of three cases. A build may carry quirks, each one
change a refactor could bring; the comparison must name every quirk's item and
say nothing of builds that differ only where it normalises (version, scratch
names)."""
import pathlib
import subprocess
import sys
import textwrap

import pytest

HERE = pathlib.Path(__file__).resolve().parent
SCRIPT = HERE / "compare_builds.py"

sys.path.insert(0, str(HERE))
import compare_builds  # noqa: E402

PLAIN_MAP = "P2\n12 4\n255\n" + "\n".join(" ".join(str(10 * c) for c in range(12)) for _ in range(4)) + "\n"

FAKE_ANGLEROT = r'''
import sys
try:
    data = open("rotain.pgm", "rb").read()
except OSError as error:
    sys.stderr.write(f"rotain.pgm: {error.strerror}\n")
    sys.exit(2)
angle = f"{len(data) % 97 / 10:.7g}"
out = f" Reading AOD data...\n Colonne maximale= {len(data.split())}\n Angle recu =  {angle}  deg.\n"
if "stdout" in QUIRKS:
    out = out.replace("Reading", "Readinh")
if sys.stdout is None:
    sys.stderr.write("standard output is closed\n")
    sys.exit(2)
sys.stdout.write(out)
open("rota.in", "w").write(f" {angle}\n")
'''

FAKE_BATCH = r'''
import csv, hashlib, io, os, sys
args = sys.argv[1:]
if args == ["--version"]:
    print("anglerot-batch " + VERSION)
    sys.exit(0)
if args == ["--help"]:
    print("Usage: anglerot-batch [OPTIONS] PATH...")
    sys.exit(0)
options, paths, i = {}, [], 0
while i < len(args):
    if args[i] in ("--output", "--report", "--shard", "--jobs"):
        options[args[i]] = args[i + 1]
        i += 2
    elif args[i].startswith("--"):
        options[args[i]] = True
        i += 1
    else:
        paths.append(args[i])
        i += 1
k, n = map(int, options.get("--shard", "1/1").split("/"))
if k > n:
    sys.stderr.write("--shard: K must be from 1 to N\n")
    sys.exit(64)
files = []
for path in paths:
    if os.path.isdir(path):
        files += [path + "/" + name for name in sorted(os.listdir(path)) if not name.startswith(".")]
    else:
        files.append(path)
files = [f for j, f in enumerate(files) if j % n == k - 1]
header = ["file", "status", "angle", "trials", "column", "diagnostic", "canonical_path", "size", "mtime",
          "content_hash", "version", "range_low", "range_high", "fit_angle", "fit_error", "warnings", "reason"]
kept = {}
output = options.get("--output")
if output and os.path.exists(output):
    for row in list(csv.reader(open(output, newline="")))[1:]:
        kept[row[0]] = (row + [""])[:17]
rows = []
for j, f in enumerate(files):
    if f in kept and not (options.get("--retry-failed") and kept[f][1] != "0"):
        rows.append(kept[f])
        continue
    try:
        data = open(f, "rb").read()
    except OSError as error:
        rows.append([f, "2", "", "", "", error.strerror] + [""] * 4 + ["anglerot " + VERSION] + [""] * 5
                    + [f + ": " + error.strerror])
        continue
    good = data.startswith(b"P2")
    angle = f"{len(data) % 97 / 10:.7g}" if good else ""
    if "angle" in QUIRKS and j == 0:
        angle += "1"
    reason = "" if good else f + (" is no frame at all" if "reason" in QUIRKS else " is not a grey map")
    st = os.stat(f)
    rows.append([f, "0" if good else "5", angle, "3" if good else "", "", "" if good else "Frame not read",
                 os.path.realpath(f), str(st.st_size), str(st.st_mtime_ns), hashlib.sha256(data).hexdigest()[:16],
                 "anglerot " + VERSION, "", "", "", "", "", reason])
text = io.StringIO()
writer = csv.writer(text, lineterminator="\r\n")
writer.writerow(header)
writer.writerows(rows)
if output:
    open(output, "w", newline="").write(text.getvalue())
else:
    sys.stdout.write(text.getvalue())
if "--report" in options:
    page = f"<p>Written by anglerot-batch {VERSION}.</p>\n"
    page += f"<p>scratch {os.environ['TMPDIR']}/anglerot-batch.{os.getpid()}.{os.urandom(3).hex()}</p>\n"
    page += "".join(f"<tr><td>{r[0]}</td><td>{r[2]}</td></tr>\n" for r in rows)
    if "report" in QUIRKS:
        page = page.replace("<td>", "<td >", 1)
    open(options["--report"], "w").write(page)
sys.exit(0 if all(r[1] == "0" for r in rows) else 1)
'''

FAKE_MAKE_EXAMPLE = r'''
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
rows = [" ".join("200" if c == w // 3 else "10" for c in range(w)) for _ in range(h)]
sys.stdout.write(f"P2\n{w} {h}\n255\n" + "\n".join(rows) + "\n")
'''

FAKE_MODULE = r'''
import numpy as np

MAX_SIDE, TRIAL, PROBE_AHEAD, PROBE_BEHIND = 2200, 0, 1, 2


class AnglerotError(RuntimeError):
    def __init__(self, status, diagnostic, measurement=None):
        super().__init__(diagnostic)
        self.status, self.diagnostic, self.measurement = status, diagnostic, measurement


class Measurement:
    def __init__(self, status, diagnostic, trials, path=None):
        self.status, self.diagnostic, self.trials, self.path = status, diagnostic, trials, path
        self.turn_degrees = np.array([1.5] * trials, dtype=np.float32)

    def to_dict(self):
        return {"path": self.path, "status": self.status, "trials": self.trials}


class Workspace:
    pass


def read_pgm(path):
    try:
        words = open(path, "rb").read().split()
    except OSError as error:
        raise AnglerotError(2, error.strerror)
    try:
        assert words[0] == b"P2"
        w, h = int(words[1]), int(words[2])
        return np.array([int(v) for v in words[4:4 + w * h]], dtype=np.int32).reshape(h, w)
    except (AssertionError, IndexError, ValueError):
        raise AnglerotError(2, "not a plain grey map")


def measure(image):
    image = np.asarray(image)
    if image.dtype.kind not in "iu":
        raise TypeError(f"{image.dtype} is not an integer type")
    if image.ndim != 2 or max(image.shape) > MAX_SIDE:
        raise ValueError(f"shape {image.shape}")
    trials = int(image.sum()) % 7 + ("module" in QUIRKS)
    return Measurement(0, "", trials)


def measure_file(path, workspace=None):
    m = measure(read_pgm(path))
    m.path = path
    return m


def measure_files(paths, threads=1):
    results = []
    for p in paths:
        try:
            results.append(measure_file(p))
        except AnglerotError as error:
            results.append(Measurement(error.status, error.diagnostic, 0, p))
    return results
'''

FAKE_EXAMPLE = r'''
import pathlib, sys
import anglerot
for frame in sorted(pathlib.Path(sys.argv[1]).glob("*.pgm")):
    try:
        print(frame.name, anglerot.measure(anglerot.read_pgm(frame)).trials)
    except anglerot.AnglerotError as error:
        print(frame.name, "no angle:", error.diagnostic)
'''


@pytest.fixture(scope="module")
def source_tree(tmp_path_factory):
    """Three cases: one measured, one with standard output closed, one without input."""
    root = tmp_path_factory.mktemp("source")
    cases = root / "tests" / "e2e" / "cases"
    for case, files in {
        "measured": {"rotain.pgm": PLAIN_MAP},
        "stdout-closed": {"rotain.pgm": PLAIN_MAP, "setup.sh": "STDOUT=closed\n"},
        "missing-input": {},
    }.items():
        (cases / case).mkdir(parents=True)
        for name, text in files.items():
            (cases / case / name).write_text(text)
    (root / "examples" / "python").mkdir(parents=True)
    (root / "examples" / "rotain.pgm").write_text(PLAIN_MAP)
    (root / "examples" / "python" / "measure_folder.py").write_text(FAKE_EXAMPLE)
    return root


def make_build(folder, source, version="1.0.0", quirks=()):
    """A build folder of fakes; `quirks` name the changes it carries."""
    site = folder / "python" / "site"
    (site / "anglerot").mkdir(parents=True)
    (folder / "CMakeCache.txt").write_text(f"CMAKE_HOME_DIRECTORY:INTERNAL={source}\n"
                                           f"ANGLEROT_PYTHON_BUILD_DIR:INTERNAL={site}\n")
    settings = f"VERSION = {version!r}\nQUIRKS = {set(quirks)!r}\n"
    for name, body in [("anglerot", FAKE_ANGLEROT), ("anglerot-batch", FAKE_BATCH),
                       ("make_example", FAKE_MAKE_EXAMPLE)]:
        (folder / name).write_text("#!/usr/bin/python3\n" + settings + textwrap.dedent(body))
        (folder / name).chmod(0o755)
    (site / "anglerot" / "__init__.py").write_text(f"__version__ = {version!r}\n" + settings + FAKE_MODULE)
    return folder


def compare(before, after, *options):
    done = subprocess.run(["/usr/bin/python3", str(SCRIPT), str(before), str(after), *options],
                          capture_output=True, text=True, errors="replace", timeout=600)
    return done.returncode, done.stdout, done.stderr


def differing(stdout):
    return {line.split(": ", 1)[1] for line in stdout.splitlines() if line.startswith("differs: ")}


# Builds that differ only in what is normalised: nothing to report.
@pytest.mark.parametrize("after_version", ["1.0.0", "1.1.0"])
def test_builds_that_behave_alike_are_all_equal(tmp_path, source_tree, after_version):
    before = make_build(tmp_path / "before", source_tree)
    after = make_build(tmp_path / "after", source_tree, version=after_version)
    status, out, err = compare(before, after, "--keep", str(tmp_path / "kept"))
    assert status == 0, out + err
    assert out.rstrip().endswith("all equal")
    # Equal because normalised, not because nothing ran: each report names its
    # own scratch folder (a PID of its own) and both builds measured the frames.
    pages = [(tmp_path / "kept" / side / "report.html").read_text() for side in ("before", "after")]
    assert pages[0] != pages[1]
    for side in ("before", "after"):
        assert "frames/png16.png," in (tmp_path / "kept" / side / "plain.csv").read_text()


def test_every_quirk_is_reported_with_its_diff(tmp_path, source_tree):
    before = make_build(tmp_path / "before", source_tree)
    after = make_build(tmp_path / "after", source_tree, quirks={"stdout", "angle", "module", "report"})
    status, out, err = compare(before, after, "--keep", str(tmp_path / "kept"))
    assert status == 1, out + err
    found = differing(out)
    # quirk: an item it must show in, and a line of its diff
    for item, line in [
        ("anglerot/measured/stdout", "+ Readinh AOD data..."),
        ("batch/plain/plain.csv", "+row 1 frames/<img src=x onerror=alert(1)>.pgm | angle: "),
        ("batch/to-stdout/stdout.csv", None),
        ("batch/report/report.html", "+<tr><td >frames/<img src=x onerror=alert(1)>.pgm"),
        ("library/measure", None),
        ("library/measure_files_2_threads", None),
        ("example/measure_folder.py/stdout", None),
    ]:
        assert item in found, f"{item} not reported:\n{out}"
        if line:
            assert line in out, out
    # The closed standard output is not a difference: the quirk never reached it.
    assert "anglerot/stdout-closed/stderr" not in found
    kept = tmp_path / "kept"
    assert (kept / "inputs" / "frames" / "png16.png").is_file()
    assert (kept / "before" / "plain.csv").is_file() and (kept / "after" / "plain.csv").is_file()
    assert "+ Readinh" in (kept / "diffs" / "anglerot__measured__stdout.diff").read_text()


@pytest.mark.parametrize("options, expected_status", [((), 1), (("--allow-reason-changes",), 0)])
def test_a_changed_reason_is_listed_apart(tmp_path, source_tree, options, expected_status):
    before = make_build(tmp_path / "before", source_tree)
    after = make_build(tmp_path / "after", source_tree, quirks={"reason"})
    status, out, err = compare(before, after, *options)
    assert status == expected_status, out + err
    assert "reason changed: batch/plain/plain.csv" in out
    assert "+row 2 frames/alpha.png | reason: frames/alpha.png is no frame at all" in out
    assert not differing(out), out


def test_a_folder_that_is_no_build_is_refused(tmp_path, source_tree):
    before = make_build(tmp_path / "before", source_tree)
    (tmp_path / "empty").mkdir()
    status, out, err = compare(before, tmp_path / "empty")
    assert status == 2
    assert "no CMakeCache.txt" in err


# Two CSVs as the comparison sees them: what it must report, and what it must not.
HEADER = b"file,status,angle,version,reason\r\n"


@pytest.mark.parametrize("before, after, expected", [
    # The version column is left out.
    (HEADER + b"a.pgm,0,1.5,anglerot 1.0.0,\r\n", HEADER + b"a.pgm,0,1.5,anglerot 2.0.0,\r\n", []),
    # A field, in a row whose name holds a comma and a line end.
    (HEADER + b'"a,\nb.pgm",0,1.5,v,\r\n', HEADER + b'"a,\nb.pgm",0,1.6,v,\r\n', ["differs"]),
    # A row more.
    (HEADER + b"a.pgm,0,1.5,v,\r\n", HEADER + b"a.pgm,0,1.5,v,\r\nb.pgm,2,,v,gone\r\n", ["differs", "reason changed"]),
    # Only the reason.
    (HEADER + b"a.pgm,2,,v,a.pgm is empty\r\n", HEADER + b"a.pgm,2,,v,a.pgm holds nothing\r\n", ["reason changed"]),
    # The same fields written otherwise: quoted, or with a bare line feed.
    (HEADER + b"a.pgm,0,1.5,v,\r\n", HEADER + b'"a.pgm",0,1.5,v,\r\n',
     ["differs (the same fields, written otherwise)"]),
    (HEADER + b"a.pgm,0,1.5,v,\r\n", HEADER + b"a.pgm,0,1.5,v,\n", ["differs (the same fields, written otherwise)"]),
    # A quote that never closes is no CSV: compared as text.
    (HEADER + b"a.pgm,0,1.5,v,\r\n", HEADER + b'"a.pgm,0,1.5,v,\r\n', ["differs"]),
])
def test_csv_differences(before, after, expected):
    class Side:
        def __init__(self, data):
            self.items = {"out.csv": ("csv", data)}

    found = compare_builds.compare(Side(before), Side(after), allow_reason_changes=False)
    assert [what for _, what, _ in found] == expected
