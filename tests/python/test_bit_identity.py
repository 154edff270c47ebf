"""measure(read_pgm(f)) against the program run on f: every byte and bit it gives."""
import anglerot
import numpy as np
import pytest

from conftest import SOURCE_DIR

CASE_FILES = sorted((SOURCE_DIR / "tests" / "e2e" / "cases").glob("*/rotain.pgm"))
EXAMPLE = SOURCE_DIR / "examples" / "rotain.pgm"


def check_against_program(pgm, run):
    done = run(pgm)
    try:
        image = anglerot.read_pgm(pgm)
    except anglerot.AnglerotError as error:
        # Stopped while reading: nothing measured, nothing written.
        assert (error.status, error.diagnostic, str(error)) == (done.status, done.stderr, done.stderr)
        assert error.measurement is None
        assert done.rota_in is None
        return None
    try:
        m = anglerot.measure(image)
    except anglerot.AnglerotError as error:
        assert (error.status, error.diagnostic) == (done.status, done.stderr)
        m = error.measurement
        assert m.rota_in == ""
    else:
        assert (done.status, done.stderr) == (0, "")
        assert m.rota_in == done.rota_in
        assert m.rota_in == " " + m.angle_text + "\n"
        assert np.float32(m.angle_text) == np.float32(m.angle)
    assert m.trials == done.counted_trials()
    # The program shows the column with each trial, and only then.
    if m.trials > 0:
        assert m.brightest_column == done.brightest_column()
    np.testing.assert_array_equal(m.turn_degrees, done.turn_degrees())
    return m


@pytest.mark.parametrize("pgm", CASE_FILES + [EXAMPLE], ids=lambda p: p.parent.name)
def test_same_as_program(pgm, run_program):
    check_against_program(pgm, run_program)


def test_same_as_program_on_2200_by_2200(large_example, run_program):
    m = check_against_program(large_example, run_program)
    assert m is not None and m.status == 0 and m.trials > 0


def test_search_arrays_agree_with_each_other():
    m = anglerot.measure(anglerot.read_pgm(EXAMPLE))
    n = len(m.turn_radians)
    assert all(len(a) == n for a in (m.turn_degrees, m.turn_peaks, m.turn_kinds, m.turn_trials))
    kinds = m.turn_kinds
    assert (kinds[m.turn_trials == 1][0], np.count_nonzero(kinds == anglerot.TRIAL)) == (anglerot.TRIAL, m.trials)
    # Probes come in pairs, ahead then behind, right after their trial.
    ahead = np.flatnonzero(kinds == anglerot.PROBE_AHEAD)
    assert ahead.size > 0
    assert (kinds[ahead - 1] == anglerot.TRIAL).all() and (kinds[ahead + 1] == anglerot.PROBE_BEHIND).all()
    chosen = np.flatnonzero((m.turn_trials == m.chosen_trial) & (kinds == anglerot.TRIAL))
    assert chosen.size == 1
