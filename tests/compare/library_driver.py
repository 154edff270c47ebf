"""Dumps what the Python module of one build gives for a list of frames, one
file per kind of call, for compare_builds.py to set two builds side by side.

    PYTHONPATH=BUILD/python/site /usr/bin/python3 library_driver.py OUT_DIR FRAME...

Every public attribute of every result is written (floats by repr, which reads
back to the same bits; arrays as their dtype, shape and values), and to_dict().
An exception is written as its type, its text and its attributes.
"""
import hashlib
import os
import sys

import numpy as np

import anglerot


def text(value):
    """A value as one line, exact to the bit."""
    if isinstance(value, np.ndarray):
        if value.size > 2000:  # an image: its bytes by their hash
            digest = hashlib.sha256(np.ascontiguousarray(value).tobytes()).hexdigest()[:32]
            return f"{value.dtype} {value.shape} sha256 {digest}"
        return f"{value.dtype} {value.shape} {value.tolist()!r}"
    if isinstance(value, dict):
        return "{" + ", ".join(f"{k!r}: {text(v)}" for k, v in value.items()) + "}"
    return repr(value)


def describe(obj, indent="  "):
    lines = []
    for name in sorted(n for n in dir(obj) if not n.startswith("_")):
        try:
            value = getattr(obj, name)
        except Exception as error:  # an attribute that raises is behaviour too
            lines.append(f"{indent}{name} raised {type(error).__name__}: {error}")
            continue
        if name == "to_dict" and callable(value):
            lines.append(f"{indent}to_dict() = {text(value())}")
        elif isinstance(value, anglerot.Measurement):
            lines.append(f"{indent}{name}:")
            lines += describe(value, indent + "  ")
        elif not callable(value):
            lines.append(f"{indent}{name} = {text(value)}")
    return lines


def outcome(call):
    """What a call gives: its result described, or the exception it raises."""
    try:
        result = call()
    except anglerot.AnglerotError as error:
        return [f"  AnglerotError: {error}"] + describe(error, "    ")
    except Exception as error:
        return [f"  {type(error).__name__}: {error}"]
    if isinstance(result, list):
        lines = [f"  a list of {len(result)}"]
        for i, item in enumerate(result):
            lines.append(f"  [{i}]")
            lines += describe(item, "    ")
        return lines
    if isinstance(result, anglerot.Measurement):
        return describe(result)
    return [f"  {text(result)}"]


def main():
    out_dir, frames = sys.argv[1], sys.argv[2:]
    sections = {}

    def add(section, title, call):
        sections.setdefault(section, []).extend([title] + outcome(call))

    add("module", "version", lambda: anglerot.__version__)
    add("module", "names", lambda: sorted(n for n in dir(anglerot) if not n.startswith("_")))
    add("module", "constants", lambda: (anglerot.MAX_SIDE, anglerot.TRIAL, anglerot.PROBE_AHEAD,
                                        anglerot.PROBE_BEHIND))
    workspace = anglerot.Workspace()
    for frame in frames:
        add("read_pgm", frame, lambda: anglerot.read_pgm(frame))
        try:
            image = anglerot.read_pgm(frame)
        except Exception:
            image = None
        if image is not None:
            add("measure", frame, lambda: anglerot.measure(image))
            # Another dtype and order of the same values: converted first, same answer.
            if image.size and image.min() >= 0 and image.max() < 65536:
                add("measure", frame + " as uint16, Fortran order",
                    lambda: anglerot.measure(image.astype("uint16", order="F")))
        add("measure_file", frame, lambda: anglerot.measure_file(frame))
        add("measure_file, one workspace for all", frame, lambda: anglerot.measure_file(frame, workspace))
    for threads in (1, 2):
        add(f"measure_files, {threads} threads", "all frames", lambda: anglerot.measure_files(frames, threads=threads))
    refused = {
        "floats": lambda: np.zeros((40, 40), dtype=np.float32),
        "three axes": lambda: np.zeros((2, 40, 40), dtype=np.int32),
        "a side above the capacity": lambda: np.zeros((2201, 3), dtype=np.int32),
        "a value above 32 bits": lambda: np.full((40, 40), 2**31, dtype=np.int64),
        "no pixels": lambda: np.zeros((0, 40), dtype=np.int32),
    }
    for title, make in refused.items():
        add("measure, refused arrays", title, lambda: anglerot.measure(make()))
    add("measure_file, refused paths", "a null byte", lambda: anglerot.measure_file("frames/a\0b.pgm"))
    add("measure_file, refused paths", "a directory", lambda: anglerot.measure_file("frames"))

    for section, lines in sections.items():
        name = section.replace(" ", "_").replace(",", "")
        with open(os.path.join(out_dir, name), "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
