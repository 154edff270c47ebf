"""The link check on small source trees: what it must catch and what it must let pass."""
import os
import subprocess
import sys

import pytest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_links.py")


def make_tree(root, readme, docs=None):
    for path in ("src/image/read_image.hpp", "tests/e2e/run_case.sh", "bench/one.sh", "bench/two.sh", "LICENSE"):
        os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
        open(os.path.join(root, path), "w").close()
    for folder in ("docs", "scripts"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    with open(os.path.join(root, "README.md"), "w") as f:
        f.write(readme)
    for name, text in (docs or {}).items():
        with open(os.path.join(root, "docs", name), "w") as f:
            f.write(text)


def run(root):
    done = subprocess.run([sys.executable, CHECKER, str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout


GUIDE = "# Guide\n\n## The batch report: `anglerot-batch --report FILE.html`\n\n## Speed\n\n## Speed\n"

FINE = [
    ("a link to a page", "[guide](docs/guide.md)\n"),
    ("a link to a heading", "[a](docs/guide.md#speed) [b](docs/guide.md#speed-1)\n"),
    ("a heading with code and punctuation", "[r](docs/guide.md#the-batch-report-anglerot-batch---report-filehtml)\n"),
    ("a heading of the same page", "# Top\n\n[up](#top)\n"),
    ("a picture and a folder", "![p](LICENSE) [b](bench/)\n"),
    ("outside links", "[w](https://example.org/x.md) [m](mailto:a@b.c)\n"),
    ("paths that exist", "`tests/e2e/run_case.sh CASE BIN` and `bench/*.sh` and `image/read_image.hpp`\n"),
    ("words that are no paths", "`frames/` `build/release/anglerot` `$TMPDIR/x` `1/height`\n"),
    ("a path in a code block", "```sh\nbash tests/e2e/run_case.sh x\n```\n"),
    ("a link inside a code block is text", "```\n[x](nowhere.md)\n```\n"),
]

BROKEN = [
    ("a missing page", "[x](docs/missing.md)\n", "docs/missing.md: no such file"),
    ("a missing heading", "[x](docs/guide.md#slowness)\n", "no heading with that anchor"),
    ("a heading only in a code block", "```\n# Fake\n```\n[x](#fake)\n", "no heading with that anchor"),
    ("a missing picture", "![p](docs/nothing.png)\n", "no such file"),
    ("a link out of the sources", "[x](../outside)\n", "leaves the sources"),
    ("a missing file in inline code", "run `tests/e2e/gone.sh` first\n", "names tests/e2e/gone.sh"),
    ("a missing layer header", "`image/gone.hpp`\n", "names image/gone.hpp"),
    ("a glob matching nothing", "`bench/*.py`\n", "names bench/*.py"),
    ("a missing file in a code block", "```sh\nscripts/gone --now\n```\n", "names scripts/gone"),
]


@pytest.mark.parametrize("what,readme", FINE, ids=[c[0] for c in FINE])
def test_lets_pass(tmp_path, what, readme):
    make_tree(tmp_path, readme, {"guide.md": GUIDE})
    status, out = run(tmp_path)
    assert (status, out.splitlines()[-1]) == (0, "links and paths in 2 files: all exist")


@pytest.mark.parametrize("what,readme,complaint", BROKEN, ids=[c[0] for c in BROKEN])
def test_catches(tmp_path, what, readme, complaint):
    (tmp_path.parent / "outside").touch()
    make_tree(tmp_path, readme, {"guide.md": GUIDE})
    status, out = run(tmp_path)
    assert status == 1
    assert len(out.splitlines()) == 1 and out.startswith("README.md:") and complaint in out


def test_links_of_docs_are_relative_to_docs(tmp_path):
    make_tree(tmp_path, "[g](docs/guide.md)\n",
              {"guide.md": "# G\n[back](../README.md) [license](../LICENSE)\n", "bad.md": "[x](README.md)\n"})
    status, out = run(tmp_path)
    assert status == 1
    assert out.splitlines() == ["docs/bad.md:1: link to README.md: no such file"]


def test_bench_map_is_checked_with_links_from_its_folder(tmp_path):
    make_tree(tmp_path, "[g](docs/guide.md)\n", {"guide.md": GUIDE})
    with open(tmp_path / "bench" / "README.md", "w") as f:
        f.write("[one](one.sh) [guide](../docs/guide.md#speed) `bench/one.sh`\n"
                "[gone](gone.sh) `bench/moved/one.sh`\n")
    status, out = run(tmp_path)
    assert status == 1
    assert out.splitlines() == ["bench/README.md:2: link to gone.sh: no such file",
                                "bench/README.md:2: names bench/moved/one.sh, which is not in the sources"]
