import os
from typing import Final, Union

import numpy
import numpy.typing

__version__: Final[str]
MAX_SIDE: Final[int]
TRIAL: Final[int]
PROBE_AHEAD: Final[int]
PROBE_BEHIND: Final[int]

class AnglerotError(RuntimeError):
    """The program would have stopped on this input."""
    status: int
    diagnostic: str
    measurement: Union["Measurement", None]

class Measurement:
    """What anglerot gives for one image: the angle it writes to rota.in and the whole search."""
    @property
    def status(self) -> int: ...
    @property
    def diagnostic(self) -> str: ...
    @property
    def angle(self) -> float: ...
    @property
    def angle_text(self) -> str: ...
    @property
    def rota_in(self) -> str: ...
    @property
    def trials(self) -> int: ...
    @property
    def brightest_column(self) -> int: ...
    @property
    def chosen_trial(self) -> int: ...
    @property
    def turn_radians(self) -> numpy.typing.NDArray[numpy.float32]: ...
    @property
    def turn_degrees(self) -> numpy.typing.NDArray[numpy.float32]: ...
    @property
    def turn_peaks(self) -> numpy.typing.NDArray[numpy.int32]: ...
    @property
    def turn_kinds(self) -> numpy.typing.NDArray[numpy.uint8]: ...
    @property
    def turn_trials(self) -> numpy.typing.NDArray[numpy.int32]: ...

def measure(image: numpy.typing.ArrayLike) -> Measurement:
    """Measures a 2-D integer array (rows, columns) as anglerot measures rotain.pgm, bit for bit."""
    ...

def read_pgm(path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]) -> numpy.typing.NDArray[numpy.int32]:
    """Reads a plain grey map with anglerot's own reading rules."""
    ...
