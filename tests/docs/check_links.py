#!/usr/bin/python3
"""Checks that README.md, docs/*.md and bench/README.md point only at things that exist.

Every relative link and picture must name an existing file or folder, and a
link's #anchor a heading of the page it names. Every repository path in inline
code or a code block (a word starting with a top-level folder of the sources,
a root file such as LICENSE, or a layer of src/ such as `image/read_image.hpp`)
must exist; globs must match something.

Usage: check_links.py SOURCE_DIR [FILE.md...]   (default: README.md docs/*.md bench/README.md)
Prints one line per broken reference; exits 1 if there is any.
"""
import glob
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
INLINE_CODE = re.compile(r"(`+)(.+?)\1")
FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
# Parts of the build or of the machine, never of the sources.
NOT_SOURCES = {"build", ".git"}


def slug(heading):
    """The anchor a Markdown renderer gives a heading, as GitHub makes it."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors_of(path, cache):
    if path not in cache:
        found = set()
        counts = {}
        for line in strip_code(read_lines(path)):
            m = HEADING.match(line)
            if not m:
                continue
            base = slug(m.group(2))
            n = counts.get(base, 0)
            counts[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
        cache[path] = found
    return cache[path]


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


def strip_code(lines):
    """The lines outside fenced code blocks (code lines come back empty)."""
    inside = False
    for line in lines:
        if FENCE.match(line):
            inside = not inside
            yield ""
        else:
            yield "" if inside else line


def code_words(lines):
    """Words of inline code and of fenced code blocks, with their line numbers."""
    inside = False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            inside = not inside
            continue
        texts = [line] if inside else [m.group(2) for m in INLINE_CODE.finditer(line)]
        for text in texts:
            for word in re.split(r"[\s=(),;|'\"]+", text):
                yield number, word


class Checker:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        entries = [e for e in os.listdir(self.root) if e not in NOT_SOURCES]
        self.top_folders = {e for e in entries if os.path.isdir(os.path.join(self.root, e))}
        self.top_files = {e for e in entries if os.path.isfile(os.path.join(self.root, e))}
        src = os.path.join(self.root, "src")
        self.layers = set(os.listdir(src)) if os.path.isdir(src) else set()
        self.anchor_cache = {}
        self.problems = []

    def exists(self, relative):
        path = os.path.join(self.root, relative)
        if any(c in relative for c in "*?["):
            return bool(glob.glob(path))
        return os.path.exists(path)

    def repository_path(self, word):
        """The path below the root that a code word names, or None if it names none."""
        word = word.rstrip(".:,")
        if word.startswith("./"):
            word = word[2:]
        if "/" not in word:
            return word if word in self.top_files else None
        first = word.split("/", 1)[0]
        if first in self.top_folders:
            return word
        if first in self.layers and first not in self.top_folders:
            return "src/" + word
        return None

    def check_file(self, md):
        shown = os.path.relpath(md, self.root)
        lines = read_lines(md)
        base = os.path.dirname(md)
        for number, line in enumerate(strip_code(lines), 1):
            for m in LINK.finditer(line):
                self.check_link(shown, number, base, md, m.group(1))
        for number, word in code_words(lines):
            relative = self.repository_path(word)
            if relative is not None and not self.exists(relative):
                self.problems.append(f"{shown}:{number}: names {word}, which is not in the sources")

    def check_link(self, shown, number, base, md, target):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
            return  # http:, https:, mailto:, data:
        path_part, _, anchor = target.partition("#")
        path = os.path.normpath(os.path.join(base, path_part)) if path_part else md
        if not os.path.exists(path):
            self.problems.append(f"{shown}:{number}: link to {target}: no such file")
            return
        if not os.path.realpath(path).startswith(self.root + os.sep):
            self.problems.append(f"{shown}:{number}: link to {target} leaves the sources")
            return
        if anchor and path.endswith(".md") and anchor not in anchors_of(path, self.anchor_cache):
            self.problems.append(f"{shown}:{number}: link to {target}: no heading with that anchor")


def main(argv):
    if len(argv) < 2:
        print("usage: check_links.py SOURCE_DIR [FILE.md...]", file=sys.stderr)
        return 64
    checker = Checker(argv[1])
    files = [os.path.abspath(f) for f in argv[2:]] or (
        [os.path.join(checker.root, "README.md")] + sorted(glob.glob(os.path.join(checker.root, "docs", "*.md"))) +
        glob.glob(os.path.join(checker.root, "bench", "README.md")))
    for md in files:
        checker.check_file(md)
    for problem in checker.problems:
        print(problem)
    if checker.problems:
        return 1
    print(f"links and paths in {len(files)} files: all exist")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
