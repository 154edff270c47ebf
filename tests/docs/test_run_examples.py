"""The examples harness reads sessions as a reader does, catches a changed
output, and --update writes the real one back. ANGLEROT_BUILD: the build
folder with the programs (the fixture frames need make_example)."""
import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import run_examples as rx  # noqa: E402

BUILD = os.environ.get("ANGLEROT_BUILD", "")


def commands_of(text, name="doc.md"):
    lines = text.split("\n")
    return [(c.text, c.expected) for b in rx.blocks_of(Path(name), lines) for c in b.commands]


@pytest.mark.parametrize("text, commands", [
    ("```\n$ echo a\na\n$ true\n```", [("echo a", ["a"]), ("true", [])]),
    # A continued command is one command; its output follows its last line.
    ("```\n$ echo a \\\n  b\na b\n```", [("echo a \\\n  b", ["a b"])]),
    # Blocks without a "$ " line are not sessions; marked ones are not run.
    ("```sh\ncmake --build x\n```", []),
    ("<!-- illustration -->\n```\n$ sbatch job\n```", []),
])
def test_markdown_sessions(text, commands):
    assert commands_of(text) == commands


def test_man_page_sessions_read_as_text():
    page = ".EX\n$ anglerot | tail \\-n 1\n \\-1.5040143\n.EE\n.\\\" illustration\n.EX\n$ sbatch \\e\n  x\n.EE"
    assert commands_of(page, "p.1.in") == [("anglerot | tail -n 1", [" -1.5040143"])]


@pytest.mark.parametrize("line", ["a-b", "\\d", ".starts with a dot", "'quoted'", "x \\e -"])
def test_roff_round_trip(line):
    assert rx.roff_to_text(rx.text_to_roff(line)) == line


def test_output_before_a_command_is_refused():
    with pytest.raises(ValueError):
        commands_of("```\nstray\n$ echo a\n```")


@pytest.mark.parametrize("expected, actual, same", [
    (["a", "b"], ["a", "b"], True),
    (["a", "b"], ["a", "c"], False),
    (["a", "b"], ["a"], False),
    (["a", " ...", "z"], ["a", "b", "c", "z"], True),
    (["a", "...", "z"], ["a", "z"], True),
    (["a", "...", "z"], ["a", "b"], False),
    # Head and tail may not share a line.
    (["a", "...", "a"], ["a"], False),
])
def test_ellipsis(expected, actual, same):
    assert rx.matches(expected, actual) is same


def test_update_keeps_the_shortening():
    assert rx.updated(["a", " ...", "z"], ["A", "b", "c", "Z"]) == ["A", " ...", "Z"]
    assert rx.updated(["a", "z"], ["A", "b"]) == ["A", "b"]


@pytest.mark.skipif(not BUILD, reason="ANGLEROT_BUILD not set")
def test_a_changed_output_fails_and_update_mends_it(tmp_path, capsys):
    doc = tmp_path / "doc.md"
    doc.write_text("Text.\n\n```\n$ ls frames | head -n 2\nbad.pgm\nold.pgm\n$ echo same\nsame\n```\n")
    assert rx.main([BUILD, str(doc)]) == 1
    report = capsys.readouterr().out
    assert "doc.md:4: $ ls frames | head -n 2" in report and "-old.pgm\n+dark.pgm" in report
    assert rx.main([BUILD, "--update", str(doc)]) == 0
    assert doc.read_text() == "Text.\n\n```\n$ ls frames | head -n 2\nbad.pgm\ndark.pgm\n$ echo same\nsame\n```\n"
    assert rx.main([BUILD, str(doc)]) == 0
