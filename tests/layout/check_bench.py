#!/usr/bin/python3
"""Checks that bench/ stays as its README says: every program built by CMake,
no script compiling one of its own, every script runnable from where it lies,
and every file named in bench/README.md.

Usage: check_bench.py SOURCE_DIR
Prints one line per problem; exits 1 if there is any.
"""
import os
import re
import sys

# A compiler called as a command word: at the start of a line or after a
# shell operator, not inside a longer name such as `ccache` or `-lcc`.
COMPILER = re.compile(r"(?:^|[;&|(]\s*|\bthen\s+|\bdo\s+)(?:g\+\+|c\+\+|clang\+\+|gcc|clang|cc)\s")
# What may still be compiled by a script: an earlier commit's sources (its
# library's types differ from this build's) and the yardstick, which lies
# outside the sources.
MAY_COMPILE = ("$earlier_src", "$yardstick")
# Scripts sit two folders below the sources' root (bench/SUBJECT/NAME.sh).
ROOT_FROM_SCRIPT = re.compile(r'dirname "\$0"\)((?:/\.\.)*)"')


# The only files of bench/ itself; everything else lies in a folder of its subject.
TOP_FILES = {"CMakeLists.txt", "README.md"}


def files_of(bench):
    for folder, folders, names in os.walk(bench):
        folders[:] = sorted(f for f in folders if f != "__pycache__")  # Python's own, ignored by git
        for name in sorted(names):
            yield os.path.relpath(os.path.join(folder, name), bench)


def problems_in(root):
    bench = os.path.join(root, "bench")
    cmake = open(os.path.join(bench, "CMakeLists.txt"), encoding="utf-8").read()
    readme_path = os.path.join(bench, "README.md")
    readme = open(readme_path, encoding="utf-8").read() if os.path.exists(readme_path) else ""
    for relative in files_of(bench):
        path = os.path.join(bench, relative)
        name = os.path.basename(relative)
        if relative in TOP_FILES:
            continue
        if "/" not in relative:
            yield f"bench/{relative}: not in a folder of its subject"
            continue
        if relative.endswith(".cpp") and not re.search(rf"(?<![\w/.]){re.escape(relative)}\b", cmake):
            yield f"bench/{relative}: not built by bench/CMakeLists.txt"
        if not re.search(rf"(?<![\w.]){re.escape(name)}\b", readme):
            yield f"bench/{relative}: not named in bench/README.md"
        if not relative.endswith(".sh"):
            continue
        text = open(path, encoding="utf-8").read()
        if text.startswith("#!") and not os.access(path, os.X_OK):
            yield f"bench/{relative}: has a #! line but is not executable"
        for number, line in enumerate(text.split("\n"), 1):
            code = line.split("#", 1)[0] if line.lstrip().startswith("#") else line
            if COMPILER.search(code) and not any(m in code for m in MAY_COMPILE):
                yield f"bench/{relative}:{number}: compiles a program; CMake builds them"
            m = ROOT_FROM_SCRIPT.search(code)
            if m and m.group(1) != "/../..":
                yield f"bench/{relative}:{number}: the sources' root is two folders up, not '{m.group(1) or '.'}'"


def main(argv):
    if len(argv) != 2:
        print("usage: check_bench.py SOURCE_DIR", file=sys.stderr)
        return 64
    problems = list(problems_in(os.path.abspath(argv[1])))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("bench/: every program built by CMake, every script runnable, every file in its README")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
