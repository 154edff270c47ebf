"""measure_file() and measure_files() against anglerot-batch's rows for the same files."""
import csv
import io
import os
import pathlib
import shutil
import subprocess

import anglerot
import numpy as np
import pytest

from conftest import SOURCE_DIR

EXAMPLE = SOURCE_DIR / "examples" / "rotain.pgm"
# The e2e cases that are plain files here (others are made by their scripts).
CASES = sorted(p for p in (SOURCE_DIR / "tests" / "e2e" / "cases").glob("*/rotain.pgm") if p.is_file())


def with_nulls(plain_map, every):
    """The same map with every `every`-th pixel a null value (',,'), which keeps the pixel as it was."""
    words = [w for line in plain_map.read_text().splitlines() if not line.startswith("#") for w in line.split()]
    width = int(words[1])
    pixels = ["" if i % every == 0 else v for i, v in enumerate(words[4:])]
    rows = [",".join(pixels[i:i + width]) + "," for i in range(0, len(pixels), width)]
    return "\n".join(["P2", " ".join(words[1:3]), words[3], *rows]) + "\n"


@pytest.fixture(scope="module")
def frames(tmp_path_factory, large_example):
    """Files of every kind the batch reads, in an order that puts different sizes one after the other."""
    work = tmp_path_factory.mktemp("frames")
    paths = []
    for case in CASES:
        paths.append(work / f"{case.parent.name}.pgm")
        shutil.copyfile(case, paths[-1])
    paths += [EXAMPLE, large_example]
    # After the example, in the same workspace, its nulls must read zeros as in a fresh program.
    (work / "nulls.pgm").write_text(with_nulls(EXAMPLE, 7))
    paths += [EXAMPLE, work / "nulls.pgm"]
    if shutil.which("convert"):
        for name, options in (("p5-16.pgm", ["-depth", "16"]), ("png8.png", ["-depth", "8"]),
                              ("png16.png", ["-depth", "16"]), ("tiff16.tif", ["-depth", "16", "-compress", "zip"])):
            subprocess.run(["convert", str(EXAMPLE), *options, str(work / name)], check=True)
            paths.append(work / name)
    try:
        from astropy.io import fits
    except ImportError:
        pass
    else:
        image = anglerot.read_pgm(EXAMPLE)
        fits.PrimaryHDU(image[::-1].astype(np.int16)).writeto(work / "int16.fits")
        paths.append(work / "int16.fits")
    png = next((p for p in paths if p.suffix == ".png"), None)
    if png is not None:
        (work / "truncated.png").write_bytes(png.read_bytes()[:100])  # refused by its reader: status 5
        paths.append(work / "truncated.png")
    paths.append(work / "missing.pgm")
    return paths


@pytest.fixture(scope="module")
def batch_rows(frames, tmp_path_factory):
    batch = os.environ.get("ANGLEROT_BATCH")
    if not batch:
        pytest.skip("ANGLEROT_BATCH names no anglerot-batch program")
    done = subprocess.run([batch, "-j", "2", *map(str, frames)], capture_output=True, text=True, timeout=600,
                          cwd=tmp_path_factory.mktemp("batch"), stdin=subprocess.DEVNULL)
    rows = list(csv.DictReader(io.StringIO(done.stdout)))
    assert len(rows) == len(set(map(str, frames)))
    return {row["file"]: row for row in rows}


def single(text):
    return None if text == "" else np.float32(text)


def check_against_row(m, row):
    assert m.status == int(row["status"])
    # The batch's row joins the diagnostic's lines.
    assert m.diagnostic.rstrip("\n").replace("\n", " | ") == row["diagnostic"]
    if m.status != 0:
        assert (m.angle_text, m.range_low, m.fit_angle) == ("", None, None)
        return
    assert (m.angle_text, m.trials, m.brightest_column) == (row["angle"], int(row["trials"]), int(row["column"]))
    assert np.float32(m.angle) == np.float32(row["angle"])
    # Each text names its single uniquely: equal singles are equal bits.
    for field in ("range_low", "range_high", "fit_angle", "fit_error"):
        value = getattr(m, field)
        assert (None if value is None else np.float32(value)) == single(row[field]), field
    assert m.warnings == row["warnings"]


def measured(path, workspace=None):
    try:
        return anglerot.measure_file(path, workspace)
    except anglerot.AnglerotError as error:
        assert (error.status, error.diagnostic) == (error.measurement.status, error.measurement.diagnostic)
        assert error.status != 0 and str(error) == error.diagnostic
        return error.measurement


def test_measure_file_gives_the_batch_row(frames, batch_rows):
    for path in frames:
        check_against_row(measured(path), batch_rows[str(path)])


@pytest.mark.parametrize("threads", [1, 2, 5])
def test_measure_files_gives_the_batch_rows_in_order(frames, batch_rows, threads):
    results = anglerot.measure_files(frames, threads=threads)
    assert [r.path for r in results] == [os.fspath(p) for p in frames]
    for m, path in zip(results, frames):
        check_against_row(m, batch_rows[str(path)])


def test_one_workspace_measures_as_fresh_ones(frames):
    workspace = anglerot.Workspace()
    for path in frames:
        kept, fresh = measured(path, workspace), measured(path)
        assert kept.to_dict() == fresh.to_dict()
        np.testing.assert_array_equal(kept.turn_degrees, fresh.turn_degrees)
        np.testing.assert_array_equal(kept.turn_peaks, fresh.turn_peaks)


def test_measure_file_is_measure_of_read_pgm_for_a_plain_map():
    a, b = anglerot.measure_file(EXAMPLE), anglerot.measure(anglerot.read_pgm(EXAMPLE))
    assert {**a.to_dict(), "path": None} == b.to_dict()
    np.testing.assert_array_equal(a.turn_radians, b.turn_radians)


def test_to_dict_is_a_table_row():
    row = anglerot.measure_file(os.fsencode(EXAMPLE)).to_dict()
    assert list(row)[:3] == ["path", "status", "diagnostic"]
    assert row["path"] == os.fsencode(EXAMPLE) and row["angle_text"] == "-1.5040143"
    assert all(isinstance(v, (int, float, str, bytes, type(None))) for v in row.values())


def test_errors():
    with pytest.raises(anglerot.AnglerotError) as error:
        anglerot.measure_file(SOURCE_DIR / "no such file.pgm")
    assert error.value.status == 2 and error.value.diagnostic.endswith("No such file or directory\n")
    assert error.value.measurement.path == os.fspath(SOURCE_DIR / "no such file.pgm")
    with pytest.raises(ValueError, match="threads"):
        anglerot.measure_files([EXAMPLE], threads=0)
    with pytest.raises(TypeError):
        anglerot.measure_file(3)
    # Not the example, whose name the system would read up to the null.
    for call in (anglerot.measure_file, anglerot.read_pgm, lambda p: anglerot.measure_files([p])):
        with pytest.raises(ValueError, match="null byte"):
            call(os.fsencode(EXAMPLE) + b"\0.png")
    assert anglerot.measure_files([]) == []
