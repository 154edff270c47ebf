"""The Python module's calls one after another, each printed as one line: the
fault sweep runs this with one call of the seam refused at a time."""
import sys

import anglerot


def last_line(text):
    """The diagnostic's line that says what failed."""
    lines = text.splitlines()
    return lines[-1] if lines else ""


def show(call, work):
    try:
        m = work()
        print(call, m.status, m.angle_text, m.trials, last_line(m.diagnostic))
    except anglerot.AnglerotError as e:
        print(call, "error", e.status, last_line(e.diagnostic))
    except MemoryError:
        print(call, "out of memory")
    except OSError as e:
        print(call, "OSError", e.strerror)


def main():
    a, b = sys.argv[1], sys.argv[2]
    try:
        image = anglerot.read_pgm(a)
        print("read_pgm", image.shape)
        show("measure", lambda: anglerot.measure(image))
    except anglerot.AnglerotError as e:
        print("read_pgm error", e.status, last_line(e.diagnostic))
        print("measure skipped: nothing read")
    except MemoryError:
        print("read_pgm out of memory")
        print("measure skipped: nothing read")
    workspace = anglerot.Workspace()
    show("measure_file", lambda: anglerot.measure_file(a, workspace))
    show("measure_file again", lambda: anglerot.measure_file(b, workspace))
    try:
        for m in anglerot.measure_files([a, b], threads=2):
            print("measure_files", m.status, m.angle_text, m.trials, last_line(m.diagnostic))
    except anglerot.AnglerotError as e:
        print("measure_files error", e.status, last_line(e.diagnostic))
    except MemoryError:
        print("measure_files out of memory")


main()
