"""The thread pool example of docs/library.md, run as it is written, in a fresh interpreter."""
import json
import re
import shutil
import subprocess
import sys

import anglerot

from conftest import SOURCE_DIR

EXAMPLE = SOURCE_DIR / "examples" / "rotain.pgm"
CASES = SOURCE_DIR / "tests" / "e2e" / "cases"


def docs_example():
    blocks = re.findall(r"```python\n(.*?)```", (SOURCE_DIR / "docs" / "library.md").read_text(), re.S)
    found = [b for b in blocks if "ThreadPoolExecutor" in b]
    assert len(found) == 1
    return found[0]


def test_docs_example_runs_and_both_ways_agree(tmp_path):
    (tmp_path / "frames").mkdir()
    for i, source in enumerate([EXAMPLE, CASES / "search-first-trial-probes-and-turns-back" / "rotain.pgm"] * 3):
        shutil.copyfile(source, tmp_path / "frames" / f"f{i:02d}.pgm")
    # Both lists, as the example leaves them after each of its two ways.
    script = docs_example().replace("\nresults = anglerot.measure_files", "\nfirst = results\nresults = anglerot.measure_files")
    script += "\nimport json\nprint(json.dumps([[m.angle_text for m in first], [m.angle_text for m in results]]))\n"
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    pool, library = json.loads(done.stdout)
    expected = [anglerot.measure_file(f).angle_text for f in sorted((tmp_path / "frames").glob("*.pgm"))]
    assert pool == library == expected and len(expected) == 6
