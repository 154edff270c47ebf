"""check_tables.py finds a stale or missing entry in each list it checks: a
copy of the real docs, with one change each. DOC_TABLES and ANGLEROT_BATCH:
the programs it reads the code's tables from."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import check_tables as ct  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]
DUMP = os.environ.get("DOC_TABLES", "")
BATCH = os.environ.get("ANGLEROT_BATCH", "")
pytestmark = pytest.mark.skipif(not (DUMP and BATCH), reason="DOC_TABLES and ANGLEROT_BATCH not set")


def problems(source):
    tables = ct.code_tables(subprocess.run([DUMP], capture_output=True, text=True, check=True).stdout)
    help_text = subprocess.run([BATCH, "--help"], capture_output=True, text=True, check=True).stdout
    return ct.Checker(source, tables, help_text).run_all()


@pytest.fixture
def docs(tmp_path):
    shutil.copy(SOURCE / "README.md", tmp_path)
    shutil.copytree(SOURCE / "docs", tmp_path / "docs")
    shutil.copytree(SOURCE / "man", tmp_path / "man")
    shutil.copytree(SOURCE / "scripts", tmp_path / "scripts")
    return tmp_path


def test_the_real_docs_pass(docs):
    assert problems(docs) == []


@pytest.mark.parametrize("name, old, new, expected", [
    ("docs/batch.md", "| `--retry-failed` |", "| `--retry-failures` |", "option '--retry-failed' is missing"),
    ("docs/batch.md", "| `--help`, `--version` |", "| `--help`, `--verbose` |", "option '--verbose' is not in the code"),
    ("man/anglerot-batch.1.in", ".TP\n.B \\-\\-retry\\-failed\n", ".TP\n.B \\-\\-retry\n", "option '--retry' is not in"),
    ("docs/batch.md", "| `mtime` |", "| `time` |", "column 'mtime' is missing"),
    ("README.md", "Every row has 17 columns", "Every row has 16 columns", "says a row has 16 columns"),
    ("man/anglerot-batch.1.in", ".B range_low,range_high,fit_angle,fit_error,warnings",
     ".B range_low,range_high,fit_angle,fit_error", "the header reads"),
    ("man/anglerot-batch.1.in", ".B mtime\n", ".B mtimes\n", "column 'mtimes' is not in the code"),
    ("docs/batch.md", "| `3` | read, but cannot be measured |", "| `3` | read, not measured |",
     "('3', 'read, not measured') is not in the code"),
    ("README.md", "`flat` (no turn measured more", "`flat` (no turn counted more", "('flat', 'no turn counted"),
    ("docs/trust.md", "| `open-range` |", "| `open-bracket` |", "word 'open-range' is missing"),
    ("man/anglerot-batch.1.in", "a side of the bracket is empty;", "one side of the bracket is empty;",
     "('open-range', 'one side of the bracket is empty')"),
    ("docs/batch-night.md", "3880 to go, 35.2/s, 1m50s left", "3880 to go, 35.2/s, 1m50s to finish",
     "batch-night.md: does not show the progress line"),
    ("docs/report.md", "A large batch would", "`135/2000 images, 18.4/s, 1m41s left`. A large batch would",
     "the progress line '135/2000 images"),
    ("scripts/test-all", 'echo "== sanitizer build"', 'echo "== a new step"\necho "== sanitizer build"',
     "lists 7 steps of scripts/test-all, which has 8"),
])
def test_a_change_is_reported(docs, name, old, new, expected):
    path = docs / name
    text = path.read_text()
    assert old in text, f"the fixture's text {old!r} left {name}"
    text = text.replace(old, new, 1)
    path.write_text(text)
    found = problems(docs)
    assert any(expected in p for p in found), found
