"""The bench/ check on small source trees: what it must catch and what it must let pass."""
import os
import subprocess
import sys

import pytest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_bench.py")

SCRIPT = '#!/usr/bin/env bash\nroot=$(cd "$(dirname "$0")/../.." && pwd)\n"$build/bench/one" >/dev/null\n'
CMAKE = "add_executable(one load/one.cpp)\n"
README = "`load/one.cpp` and `load/one.sh`\n"


def make_tree(root, files, cmake=CMAKE, readme=README):
    """bench/ holding load/one.cpp, built, and load/one.sh, executable, both named in its README; then `files`."""
    bench = root / "bench"
    (bench / "load").mkdir(parents=True)
    (bench / "CMakeLists.txt").write_text(cmake)
    (bench / "README.md").write_text(readme)
    (bench / "load" / "one.cpp").write_text("int main() {}\n")
    files = {"load/one.sh": SCRIPT, **files}
    for relative, text in files.items():
        path = bench / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        if relative.endswith(".sh") and text.startswith("#!"):
            path.chmod(0o755)


def run(root):
    done = subprocess.run([sys.executable, CHECKER, str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout


FINE = [
    ("the tree as it is", {}),
    ("a sourced helper without #!, not executable", {"tools/helper.sh": "make() { :; }\n"}),
    ("an earlier commit's sources compiled", {"load/one.sh": SCRIPT + 'g++ -O2 -o x "$earlier_src/bench/a.cpp"\n'}),
    ("the yardstick compiled", {"load/one.sh": SCRIPT + 'cc -O2 -o "$work/baseline" "$yardstick"\n'}),
    ("a compiler named in a comment, ccache in a word", {"load/one.sh": SCRIPT + "# no g++ here\nccache -s\n"}),
]

BROKEN = [
    ("a program only a script builds", {"load/two.cpp": "int main() {}\n"}, README + "two.cpp\n",
     "bench/load/two.cpp: not built by bench/CMakeLists.txt"),
    ("a script that compiles", {"load/one.sh": SCRIPT + 'g++ -std=c++20 -O2 -o "$work/x" x.cpp\n'}, README,
     "bench/load/one.sh:4: compiles a program; CMake builds them"),
    ("a compile after a shell operator", {"load/one.sh": SCRIPT + '[ -x x ] || cc -o x x.c\n'}, README,
     "bench/load/one.sh:4: compiles a program; CMake builds them"),
    ("a file the README does not name", {"turn/three.py": "print()\n"}, README,
     "bench/turn/three.py: not named in bench/README.md"),
    ("a file left in bench/ itself", {"stray.sh": "x\n"}, README + "stray.sh\n",
     "bench/stray.sh: not in a folder of its subject"),
    ("a script whose root is one folder up", {"load/one.sh": SCRIPT.replace("/../..", "/..")}, README,
     "bench/load/one.sh:2: the sources' root is two folders up, not '/..'"),
]


@pytest.mark.parametrize("what,files", FINE, ids=[c[0] for c in FINE])
def test_lets_pass(tmp_path, what, files):
    make_tree(tmp_path, files, readme=README + "helper.sh\n")
    assert run(tmp_path)[0] == 0


@pytest.mark.parametrize("what,files,readme,complaint", BROKEN, ids=[c[0] for c in BROKEN])
def test_catches(tmp_path, what, files, readme, complaint):
    make_tree(tmp_path, files, readme=readme)
    assert run(tmp_path) == (1, complaint + "\n")


def test_catches_a_script_that_cannot_run(tmp_path):
    make_tree(tmp_path, {})
    (tmp_path / "bench" / "load" / "one.sh").chmod(0o644)
    assert run(tmp_path) == (1, "bench/load/one.sh: has a #! line but is not executable\n")
