"""How far an angle can be trusted: the library says what the batch's columns say."""
import csv
import os
import pathlib
import subprocess

import anglerot
import numpy as np
import pytest

from conftest import SOURCE_DIR

CASE_FILES = sorted((SOURCE_DIR / "tests" / "e2e" / "cases").glob("*/rotain.pgm"))


@pytest.fixture(scope="module")
def frames(tmp_path_factory):
    maker = os.environ.get("ANGLEROT_MAKE_EXAMPLE")
    if not maker:
        pytest.skip("ANGLEROT_MAKE_EXAMPLE names no make_example program")
    folder = tmp_path_factory.mktemp("frames")
    for tilt, seed in [("1.5", "1"), ("1.5", "3"), ("0.5", "2"), ("-2", "4"), ("0", "5")]:
        with open(folder / f"slit_{tilt}_{seed}.pgm", "wb") as out:
            subprocess.run([maker, "40", "640", tilt, seed], stdout=out, check=True)
    for case in CASE_FILES:
        if not case.is_symlink():
            (folder / f"{case.parent.name}.pgm").write_bytes(case.read_bytes())
    return folder


def same_single(text, value):
    if text == "":
        return value is None
    return value is not None and np.float32(text) == np.float32(value)


def test_the_batch_columns_are_the_librarys(frames):
    batch = os.environ.get("ANGLEROT_BATCH")
    if not batch:
        pytest.skip("ANGLEROT_BATCH names no anglerot-batch program")
    done = subprocess.run([batch, str(frames)], capture_output=True, stdin=subprocess.DEVNULL)
    rows = list(csv.DictReader(done.stdout.decode("utf-8", "replace").splitlines()))
    measured = [row for row in rows if row["status"] == "0"]
    assert len(measured) >= 5
    for row in measured:
        m = anglerot.measure(anglerot.read_pgm(pathlib.Path(row["file"])))
        assert m.angle_text == row["angle"]
        for field in ("range_low", "range_high", "fit_angle", "fit_error"):
            assert same_single(row[field], getattr(m, field)), (row["file"], field, row[field], getattr(m, field))
        assert m.warnings == row["warnings"], row["file"]


@pytest.mark.parametrize("tilt,seed", [("1.5", "1"), ("1.5", "3"), ("0.5", "2")])
def test_the_fit_finds_the_slit_the_search_misses(frames, tilt, seed):
    m = anglerot.measure(anglerot.read_pgm(frames / f"slit_{tilt}_{seed}.pgm"))
    assert abs(m.fit_angle + float(tilt)) < 0.01
    assert m.fit_error < 0.01
    assert "disagrees" in m.warnings.split(";")
    assert m.range_low <= m.angle <= m.range_high


def test_no_angle_no_trust():
    dark = SOURCE_DIR / "tests" / "e2e" / "cases" / "search-dark-image" / "rotain.pgm"
    with pytest.raises(anglerot.AnglerotError) as error:
        anglerot.measure(anglerot.read_pgm(dark))
    m = error.value.measurement
    assert (m.range_low, m.range_high, m.fit_angle, m.fit_error, m.warnings) == (None, None, None, None, "")
