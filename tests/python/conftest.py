"""Runs of the anglerot program, the yardstick every measurement is held to."""
import os
import pathlib
import re
import shutil
import subprocess

import numpy as np
import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("ANGLEROT_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


class ProgramRun:
    """What the program did with one rotain.pgm."""

    def __init__(self, status, stdout, stderr, rota_in):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.rota_in = rota_in  # None when the program wrote none

    def counted_trials(self):
        found = re.findall(r"^ Le nombre d'iterations pour converger= (-?\d+)$", self.stdout, re.M)
        return int(found[-1]) if found else 0

    def brightest_column(self):
        found = re.findall(r"^ Colonne maximale= (-?\d+)$", self.stdout, re.M)
        return int(found[-1]) if found else 0

    def turn_degrees(self):
        # Each text names its single uniquely, so reading it back gives the bits.
        return np.array(re.findall(r"^ Angle recu =  (\S+)  deg\.$", self.stdout, re.M), dtype=np.float32)


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("ANGLEROT_PROGRAM")
    if not path:
        pytest.skip("ANGLEROT_PROGRAM names no anglerot program")
    return pathlib.Path(path)


@pytest.fixture(scope="session")
def run_program(program, tmp_path_factory):
    def run(pgm):
        scratch = tmp_path_factory.mktemp("run")
        shutil.copyfile(pgm, scratch / "rotain.pgm")
        done = subprocess.run([str(program)], cwd=scratch, capture_output=True, stdin=subprocess.DEVNULL)
        rota_in = scratch / "rota.in"
        return ProgramRun(done.returncode, done.stdout.decode(), done.stderr.decode(),
                          rota_in.read_text() if rota_in.exists() else None)
    return run


@pytest.fixture(scope="session")
def large_example(tmp_path_factory):
    """A 2200 x 2200 frame of the bundled example's kind."""
    maker = os.environ.get("ANGLEROT_MAKE_EXAMPLE")
    if not maker:
        pytest.skip("ANGLEROT_MAKE_EXAMPLE names no make_example program")
    path = tmp_path_factory.mktemp("large") / "rotain.pgm"
    with open(path, "wb") as out:
        subprocess.run([maker, "2200", "2200"], stdout=out, check=True)
    return path
