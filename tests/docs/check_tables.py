#!/usr/bin/python3
"""The lists a reader meets in README.md, docs/, the manual pages and --help
against the code's own tables (doc_tables prints them): options, CSV
columns, row statuses, warning words and the progress line.

The steps of scripts/test-all are checked against testing.md's list too.

  check_tables.py DOC_TABLES ANGLEROT_BATCH SOURCE_DIR

Prints one line per missing or stale entry, naming the file, and fails.
"""
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from run_examples import roff_to_text  # noqa: E402


def code_tables(dump_text):
    tables, current = {}, None
    for line in dump_text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = tables.setdefault(line[1:-1], [])
        else:
            current.append(tuple(line.split("\t")))
    return tables


def help_options(help_text):
    """Long options of --help's Options: section."""
    found, inside = set(), False
    for line in help_text.splitlines():
        if line.startswith("Options:"):
            inside = True
        elif inside and re.match(r"\s+-", line):
            names = re.split(r"\s{2,}", line.strip())[0].split(" ")[0]
            found |= {n for n in names.split(",") if n.startswith("--")}
    return found


def cells(row):
    return [c.strip() for c in re.split(r"(?<!\\)\|", row.strip().strip("|"))]


def md_table(text, first_header):
    """Rows (lists of cells) of the markdown tables whose first header cell is `first_header`."""
    rows, lines = [], text.split("\n")
    for i, line in enumerate(lines[:-1]):
        if not (line.startswith("|") and lines[i + 1].startswith("|-")):
            continue
        if cells(line)[0].lower() != first_header.lower():
            continue
        for row in lines[i + 2:]:
            if not row.startswith("|"):
                break
            rows.append(cells(row))
    return rows


def man_section(page, title):
    lines = page.split("\n")
    start = lines.index(f".SH {title}")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH ")), len(lines))
    return lines[start + 1:end]


def man_tagged(lines, depth_wanted=0):
    """(tag line, following text) of each .TP item at the given .RS depth."""
    items, depth, i = [], 0, 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(".RS"):
            depth += 1
        elif line.startswith(".RE"):
            depth -= 1
        elif line == ".TP" and depth == depth_wanted and i + 1 < len(lines):
            body, j = [], i + 2
            while j < len(lines) and not lines[j].startswith((".TP", ".RE", ".RS", ".SS", ".PP")):
                body.append(lines[j])
                j += 1
            items.append((roff_to_text(lines[i + 1]), roff_to_text(" ".join(body))))
        i += 1
    return items


def roff_words(tag):
    """The words of a tag line such as '.BR range_low ", " range_high'."""
    return [w for w in re.split(r'[\s",]+', tag.split(" ", 1)[1]) if w] if " " in tag else []


def between(lines, start_text, end_prefix):
    start = next(i for i, line in enumerate(lines) if start_text in line)
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(end_prefix))
    return lines[start + 1:end]


class Checker:
    def __init__(self, source, tables, help_text):
        self.source, self.tables, self.help = source, tables, help_text
        self.problems = []

    def run_all(self):
        for check in (self.options, self.columns, self.statuses, self.warnings, self.progress, self.test_all_steps):
            check()
        return self.problems

    def text(self, name):
        return (self.source / name).read_text()

    def same(self, where, what, documented, code):
        for missing in sorted(set(code) - set(documented)):
            self.problems.append(f"{where}: {what} {missing!r} is missing")
        for stale in sorted(set(documented) - set(code)):
            self.problems.append(f"{where}: {what} {stale!r} is not in the code")

    def options(self):
        code = help_options(self.help)
        rows = md_table(self.text("docs/batch.md"), "Option")
        self.same("docs/batch.md options table", "option",
                  {o for r in rows for o in re.findall(r"--[a-z][a-z-]*", r[0])}, code)
        page = man_section(self.text("man/anglerot-batch.1.in"), "OPTIONS")
        self.same("man/anglerot-batch.1.in OPTIONS", "option",
                  {o for tag, _ in man_tagged(page) for o in re.findall(r"--[a-z][a-z-]*", tag)}, code)

    def columns(self):
        code = [c for (c,) in self.tables["columns"]]
        rows = md_table(self.text("docs/batch.md"), "Column")
        self.same("docs/batch.md CSV table", "column", [n for r in rows for n in re.findall(r"`([^`]+)`", r[0])], code)
        design = [r[0].strip("`") for r in md_table(self.text("docs/design.md"), "Row column")]
        if design != code:
            self.problems.append(f"docs/design.md row table: lists {design}, the CSV has {code}")
        page = self.text("man/anglerot-batch.1.in").split("\n")
        header = "".join(roff_to_text(l)[3:] for l in between(page, "The header is one line", ".fi")
                         if l.startswith(".B "))
        if header != ",".join(code):
            self.problems.append(f"man/anglerot-batch.1.in: the header reads {header!r}")
        described = between(page, "The columns are:", ".SS")
        self.same("man/anglerot-batch.1.in The CSV", "column",
                  [w for tag, _ in man_tagged(described) for w in roff_words(tag)], code)
        for name in ["README.md", "docs/batch.md"]:
            for count in re.findall(r"row has (\d+) columns", self.text(name)):
                if int(count) != len(code):
                    self.problems.append(f"{name}: says a row has {count} columns, not {len(code)}")
        if ",".join(code) not in self.help.replace("\n", ""):
            self.problems.append("--help does not show the header")

    def statuses(self):
        rows = md_table(self.text("docs/batch.md"), "Row status")
        documented = {(r[0].strip("`"), r[1]) for r in rows}
        self.same("docs/batch.md row status table", "status and meaning", documented, self.tables["statuses"])
        page = self.text("man/anglerot-batch.1.in").split("\n")
        listed = between(page, "and for a death by signal, one of:", ".RE")
        items = {tag[3:]: body.rstrip(".;") for tag, body in man_tagged(listed, 1)}
        self.same("man/anglerot-batch.1.in statuses", "status and meaning", items.items(), self.tables["statuses"])
        for status, _ in self.tables["statuses"]:
            if status not in self.help:
                self.problems.append(f"--help does not name the status {status!r}")

    def warnings(self):
        code = dict(self.tables["warnings"])
        readme = self.text("README.md")
        start = readme.find("- `warnings`, joined by `;`:")
        bullet = " ".join(readme[start:readme.find("\n\n", start)].split()) if start >= 0 else ""
        pairs = dict(re.findall(r"`([a-z-]+)` \(([^)]*)\)", bullet))
        self.same("README.md warnings list", "word and meaning", pairs.items(), code.items())
        trust = md_table(self.text("docs/trust.md"), "word")
        self.same("docs/trust.md warnings table", "word", [r[0].strip("`") for r in trust], code)
        page = self.text("man/anglerot-batch.1.in").split("\n")
        listed = between(page, "in this order, empty when there is nothing to say", ".RE")
        items = {tag[3:]: body.rstrip(".;") for tag, body in man_tagged(listed, 1)}
        self.same("man/anglerot-batch.1.in warnings", "word and meaning", items.items(), code.items())
        for word in code:
            if word not in self.help:
                self.problems.append(f"--help does not name the warning {word!r}")

    def progress(self):
        (sample,), = self.tables["progress"]
        shows = re.compile(r"`([^`]*\d/s[^`]*)`")
        for name in ["README.md"] + [f"docs/{p.name}" for p in sorted((self.source / "docs").glob("*.md"))]:
            for shown in shows.findall(self.text(name)):
                if "left" in shown and shown != sample:
                    self.problems.append(f"{name}: the progress line {shown!r} is now {sample!r}")
        for name in ["docs/batch.md", "docs/batch-night.md"]:
            if f"`{sample}`" not in self.text(name):
                self.problems.append(f"{name}: does not show the progress line {sample!r}")
        page = roff_to_text(self.text("man/anglerot-batch.1.in"))
        if sample not in page:
            self.problems.append(f"man/anglerot-batch.1.in: does not show the progress line {sample!r}")

    def test_all_steps(self):
        script = (self.source / "scripts" / "test-all").read_text()
        steps = [s for s in re.findall(r'^echo "== (.*)"$', script, re.M) if s != "all tests passed"]
        guide = self.text("docs/testing.md")
        part = guide[guide.index("## Everything at once"):guide.index("\n## ", guide.index("## Everything at once"))]
        listed = re.findall(r"^(\d+)\. ", part, re.M)
        if len(listed) != len(steps):
            self.problems.append(f"docs/testing.md: lists {len(listed)} steps of scripts/test-all, which has "
                                 f"{len(steps)}: {'; '.join(steps)}")


def main(argv):
    dump, batch, source = argv
    tables = code_tables(subprocess.run([dump], capture_output=True, text=True, check=True, timeout=60).stdout)
    help_text = subprocess.run([batch, "--help"], capture_output=True, text=True, check=True, timeout=60).stdout
    checker = Checker(Path(source), tables, help_text)
    checker.run_all()
    for problem in checker.problems:
        print(problem)
    return 1 if checker.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
