"""excerpts.py ROOT: every code block of ROOT/README.md and ROOT/doc/*.md
that follows a line <!-- excerpt: FILE --> shows lines of FILE (relative to
ROOT), in the order FILE has them, indentation aside, so that no excerpt
drifts from the example that the tests build and run."""

import pathlib
import re
import sys

MARK = re.compile(r"<!-- excerpt: (\S+) -->\n```\w*\n(.*?)\n```\n", re.S)


def stray_lines(excerpt, source):
    """The lines of `excerpt` not found in `source` after the lines before them."""
    lines = [line.strip() for line in source.splitlines()]
    place, stray = 0, []
    for line in filter(None, (line.strip() for line in excerpt.splitlines())):
        try:
            place = lines.index(line, place) + 1
        except ValueError:
            stray.append(line)
    return stray


def main(root):
    root = pathlib.Path(root)
    failures = excerpts = 0
    for page in [root / "README.md", *sorted((root / "doc").glob("*.md"))]:
        for match in MARK.finditer(page.read_text(encoding="utf-8")):
            excerpts += 1
            source = (root / match.group(1)).read_text(encoding="utf-8")
            for line in stray_lines(match.group(2), source):
                failures += 1
                print("%s: not in %s, or out of its order: %s" % (
                    page.relative_to(root), match.group(1), line))
    if not excerpts:
        print("no excerpt found under", root)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
