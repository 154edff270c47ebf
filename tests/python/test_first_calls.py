"""The module's first calls made from threads, in fresh interpreters: none may hang.

numpy's API is looked up by the module once; were that left to the first call,
a second thread could wait for it holding the interpreter's lock that the first
one needs, and both would wait forever."""
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

from conftest import SOURCE_DIR

EXAMPLE = SOURCE_DIR / "examples" / "rotain.pgm"
RUNS = 50
# Far beyond a run's half second on a busy machine: a run past it is hung.
HANG = 120

FIRST_CALLS = {
    "calls in threads": """
import sys, anglerot
from concurrent.futures import ThreadPoolExecutor
with ThreadPoolExecutor(2) as pool:
    found = list(pool.map(lambda f: anglerot.measure(anglerot.read_pgm(f)), [sys.argv[1]] * 4))
print(*sorted({m.angle_text for m in found}))
""",
    "import in threads": """
import sys
from concurrent.futures import ThreadPoolExecutor
def first(f):
    import anglerot
    return anglerot.measure(anglerot.read_pgm(f))
with ThreadPoolExecutor(2) as pool:
    found = list(pool.map(first, [sys.argv[1]] * 4))
print(*sorted({m.angle_text for m in found}))
""",
}


def fresh_run(script):
    try:
        done = subprocess.run([sys.executable, "-c", script, str(EXAMPLE)], capture_output=True, text=True,
                              timeout=HANG, env=os.environ)
    except subprocess.TimeoutExpired:
        return "hung"
    return done.stdout.strip() if done.returncode == 0 else "failed: " + done.stderr


@pytest.mark.parametrize("script", FIRST_CALLS.values(), ids=FIRST_CALLS.keys())
def test_fresh_interpreters_never_hang(script):
    import anglerot
    expected = anglerot.measure(anglerot.read_pgm(EXAMPLE)).angle_text
    with ThreadPoolExecutor(2) as runs:
        outcomes = list(runs.map(fresh_run, [script] * RUNS))
    assert outcomes == [expected] * RUNS
