#!/usr/bin/python3
"""Runs the shell examples of README.md, docs/*.md and the manual pages.

A fenced block (or a man page's .EX/.EE block) whose lines start with "$ " is
a session: each "$ " line is a command (a trailing backslash continues it),
the lines up to the next command are its expected output, standard output and
standard error together, as a terminal shows them. A line "..." stands for any
number of lines. "<!-- illustration -->" on the line before a fence, or
'.\\" illustration' before a man page's .EX, leaves a block unrun.

Every document runs in its own scratch directory, which holds `examples/`
(the bundled example) and `frames/` (frames_fixture below); each block starts
a fresh shell there, with the built programs first on PATH. Paths of the
installed package's documentation point at the sources.

  run_examples.py BUILD_DIR [--update] [FILE...]

--update writes each command's real output into the document in place of
the expected one (keeping the "..." of a shortened output), so that a change
of output is one command and a diff to read.
"""
import argparse
import difflib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from dataclasses import dataclass, field
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
ILLUSTRATION_MD = "<!-- illustration -->"
ILLUSTRATION_MAN = '.\\" illustration'
ELLIPSIS = "..."
INSTALLED_DOCS = "/usr/share/doc/anglerot/"
# Splits one shell's output between its commands.
MARK = "\x1eanglerot-doc-example\x1e"


@dataclass
class Command:
    text: str                 # as the shell runs it
    first_line: int           # index in the document's lines of its "$ " line
    output_lines: tuple       # (start, end) of its expected output in the document
    expected: list = field(default_factory=list)


@dataclass
class Block:
    name: str                 # FILE:LINE, for the messages
    commands: list


# --- man page text -------------------------------------------------------

ROFF_IN = [("\\(aq", "'"), ("\\(dq", '"'), ("\\-", "-"), ("\\&", ""), ("\\e", "\\")]


def roff_to_text(line):
    out, i = [], 0
    while i < len(line):
        for escaped, plain in ROFF_IN:
            if line.startswith(escaped, i):
                out.append(plain)
                i += len(escaped)
                break
        else:
            out.append(line[i])
            i += 1
    return "".join(out)


def text_to_roff(line):
    line = line.replace("\\", "\\e").replace("-", "\\-")
    # A line starting with a dot or a quote would be a request.
    return "\\&" + line if line[:1] in (".", "'") else line


# --- finding the sessions ------------------------------------------------

def block_bodies(lines, opens, closes, illustration):
    """(start, end) of the body of every block from a line `opens` accepts to
    the next one `closes` accepts, unless the line before is `illustration`."""
    bodies, i = [], 0
    while i < len(lines):
        if opens(lines[i]):
            j = i + 1
            while j < len(lines) and not closes(lines[j]):
                j += 1
            if not (i > 0 and lines[i - 1].strip() == illustration):
                bodies.append((i + 1, j))
            i = j
        i += 1
    return bodies


def fenced_bodies(lines):
    """Every ``` block of a Markdown page not marked as an illustration."""
    fence = lambda line: line.startswith("```")
    return block_bodies(lines, fence, fence, ILLUSTRATION_MD)


def man_bodies(lines):
    """Every .EX/.EE example of a man page not marked as an illustration."""
    return block_bodies(lines, lambda line: line.strip() == ".EX", lambda line: line.strip() == ".EE",
                        ILLUSTRATION_MAN)


def session(name, lines, start, end, plain):
    """The commands of lines[start:end], or None when it is not a session."""
    if not any(line.startswith("$ ") for line in lines[start:end]):
        return None
    if not lines[start].startswith("$ "):
        raise ValueError(f"{name}: output before the first command")
    commands, i = [], start
    while i < end:
        first, parts = i, [plain(lines[i][2:])]
        while parts[-1].endswith("\\") and i + 1 < end:
            i += 1
            parts.append(plain(lines[i]))
        i += 1
        out_start = i
        while i < end and not lines[i].startswith("$ "):
            i += 1
        command = "\n".join(parts)
        commands.append(Command(command, first, (out_start, i), [plain(x) for x in lines[out_start:i]]))
    return Block(name, commands)


def shown(path):
    return path.relative_to(SOURCE) if path.is_relative_to(SOURCE) else path


def blocks_of(path, lines):
    is_man = ".1" in path.suffixes
    plain = roff_to_text if is_man else (lambda x: x)
    found = []
    for start, end in (man_bodies if is_man else fenced_bodies)(lines):
        block = session(f"{shown(path)}:{start}", lines, start, end, plain)
        if block:
            found.append(block)
    return found


# --- the scratch directory -----------------------------------------------

def write_png16(path, rows):
    """A 16-bit grey PNG of the rows, written by hand: no image library needed."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + struct.pack(f">{len(r)}H", *r) for r in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 16, 0, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
                     + chunk(b"IEND", b""))


def plain_map_rows(text):
    words = [w for line in text.splitlines() for w in line.split("#")[0].split()]
    width, height = int(words[1]), int(words[2])
    values = [int(w) for w in words[4:4 + width * height]]
    return [values[r * width:(r + 1) * width] for r in range(height)]


def frames_fixture(frames, make_example):
    """The frames the examples measure: the bundled example as a plain map and
    as a 16-bit PNG, a slit tilted by half a degree, a header that is not a
    number, and a frame with no bright column."""
    frames.mkdir()
    example = (SOURCE / "examples" / "rotain.pgm").read_text()
    (frames / "example.pgm").write_text(example)
    write_png16(frames / "example16.png", plain_map_rows(example))
    with open(frames / "tilt-0.5.pgm", "wb") as out:
        subprocess.run([make_example, "40", "640", "0.5", "7"], stdout=out, check=True, timeout=60)
    (frames / "bad.pgm").write_text("P2\n40 forty\n4095\n")
    (frames / "dark.pgm").write_text("P2\n40 640\n4095\n" + ("0 " * 40 + "\n") * 640)


def scratch_for(root, build):
    work = Path(tempfile.mkdtemp(prefix="doc-", dir=root))
    (work / "examples").symlink_to(SOURCE / "examples")
    frames_fixture(work / "frames", str(build / "make_example"))
    return work


# --- running -------------------------------------------------------------

def run_block(block, work, build, root):
    script = "".join(f"printf '%s' '{MARK}'\n{c.text.replace(INSTALLED_DOCS, str(SOURCE) + '/')}\n"
                     for c in block.commands)
    env = dict(os.environ, PATH=f"{build}:{os.environ.get('PATH', '/usr/bin:/bin')}", TMPDIR=str(root),
               LC_ALL="C.UTF-8", HOME=str(root))
    env.pop("ANGLEROT_DEBUG", None)
    done = subprocess.run(["bash", "--noprofile", "--norc", "-c", script], cwd=work, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=120)
    pieces = done.stdout.decode("utf-8", "backslashreplace").split(MARK)[1:]
    pieces += [""] * (len(block.commands) - len(pieces))
    return [p.replace("\r\n", "\n").splitlines() for p in pieces]


def matches(expected, actual):
    if ELLIPSIS not in [e.strip() for e in expected]:
        return expected == actual
    cut = [e.strip() for e in expected].index(ELLIPSIS)
    head, tail = expected[:cut], expected[cut + 1:]
    return (len(actual) >= len(head) + len(tail) and actual[:len(head)] == head
            and actual[len(actual) - len(tail):] == tail)


def updated(expected, actual):
    """The real output, shortened where the document shortened it."""
    stripped = [e.strip() for e in expected]
    if ELLIPSIS not in stripped:
        return actual
    cut = stripped.index(ELLIPSIS)
    tail = len(expected) - cut - 1
    if len(actual) <= cut + tail:
        return actual
    return actual[:cut] + [expected[cut]] + actual[len(actual) - tail:]


def check_file(path, build, root, update):
    lines = path.read_text().split("\n")
    blocks = blocks_of(path, lines)
    if not blocks:
        return []
    work = scratch_for(root, build)
    failures, replacements = [], []
    for block in blocks:
        for command, actual in zip(block.commands, run_block(block, work, build, root)):
            if matches(command.expected, actual):
                continue
            line = command.first_line + 1
            if update:
                new = updated(command.expected, actual)
                if ".1" in path.suffixes:
                    new = [text_to_roff(x) for x in new]
                replacements.append((command.output_lines, new))
                continue
            diff = difflib.unified_diff(command.expected, actual, "documented", "real", lineterm="")
            failures.append(f"{shown(path)}:{line}: $ {command.text}\n" + "\n".join(diff))
    for (start, end), new in sorted(replacements, reverse=True):
        lines[start:end] = new
    if replacements:
        path.write_text("\n".join(lines))
        print(f"updated {len(replacements)} output(s) in {shown(path)}")
    return failures


def documents():
    return ([SOURCE / "README.md"] + sorted((SOURCE / "docs").glob("*.md"))
            + sorted((SOURCE / "man").glob("*.1.in")))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", type=Path, help="the build folder with anglerot, anglerot-batch, make_example")
    parser.add_argument("--update", action="store_true", help="write the real outputs into the documents")
    parser.add_argument("files", nargs="*", type=Path)
    args = parser.parse_intermixed_args(argv)
    build = args.build.resolve()
    missing = [p for p in ("anglerot", "anglerot-batch", "make_example") if not (build / p).is_file()]
    if missing:
        parser.error(f"{build} lacks {', '.join(missing)}: build them first")
    files = [f.resolve() for f in args.files] or documents()
    with tempfile.TemporaryDirectory(prefix="anglerot-doc-examples.") as root:
        failures = [f for path in files for f in check_file(path, build, Path(root), args.update)]
    for failure in failures:
        print(failure, end="\n\n")
    if failures:
        print(f"{len(failures)} example(s) differ; tests/docs/run_examples.py {args.build} --update "
              "writes the real outputs into the documents")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
