"""The anglerot measurement on numpy arrays and files.

    >>> import anglerot
    >>> m = anglerot.measure(anglerot.read_pgm("rotain.pgm"))
    >>> m.angle_text, m.trials, m.brightest_column

measure() gives, bit for bit, what the anglerot program writes to rota.in,
with the whole angle search as numpy arrays; measure_file() and
measure_files() read and measure files as anglerot-batch does, with its
row's fields. AnglerotError carries the diagnostic when there is no angle.
"""
from ._core import (AnglerotError, MAX_SIDE, Measurement, PROBE_AHEAD, PROBE_BEHIND, TRIAL, Workspace, __version__,
                    measure, measure_file, measure_files, read_pgm)

__all__ = ["AnglerotError", "MAX_SIDE", "Measurement", "PROBE_AHEAD", "PROBE_BEHIND", "TRIAL", "Workspace", "measure",
           "measure_file", "measure_files", "read_pgm"]
