"""Doxygen's input filter for the public headers, which write their
contracts in plain comments (// in C++, /* */ in C): prints FILE with those
comments read as documentation.

- A comment before a declaration documents it; a comment after a member, on
  its line, documents that member.
- A comment before a run of declarations with no blank line between them
  (the overloads of one call), or before a declaration of several members,
  documents each of them: the run becomes a member group whose first
  member's text is shared (DISTRIBUTE_GROUP_DOC).
- A bare member NAME_length, NAME_end or NAME_count of a C struct is the
  length of NAME, the end of the range from NAME_start, or the size of the
  array before it.
- The section rulers (// ---- Name ----) are left out; every line keeps its
  number, so that a warning names the header's own line.
"""

import re
import sys

RULER = re.compile(r"^\s*(//|/\*) ?-{3,}")
LINE_COMMENT = re.compile(r"^(\s*)//(?![/!])")
BLOCK_START = re.compile(r"^(\s*)/\*(?![*!])")
TRAILING = re.compile(r"([;,{])(\s*)(//|/\*)(?![/*!<])")


def is_comment(line):
    stripped = line.lstrip()
    return stripped.startswith("//") or stripped.startswith("/*") or stripped.startswith("*")


def documented(lines):
    out, in_block = [], False
    for line in lines:
        if RULER.match(line):
            out.append("")
            continue
        if in_block:
            out.append(line)
            in_block = "*/" not in line
            continue
        if BLOCK_START.match(line):
            out.append(BLOCK_START.sub(r"\1/**", line, count=1))
            in_block = "*/" not in line[line.index("/*") + 2:]
            continue
        line = LINE_COMMENT.sub(r"\1///", line, count=1)
        out.append(TRAILING.sub(lambda m: m.group(1) + m.group(2) + m.group(3) +
                                ("/<" if m.group(3) == "//" else "*<"), line, count=1))
    return out


# The C interface's structs give a text as a pointer with a NAME_length
# beside it, a range as NAME_start and NAME_end, an array as a pointer with
# a count after it: members whose names say all there is.
IMPLIED = [
    (re.compile(r"^(\s*)(size_t|uint32_t) (\w+)_length;\s*$"),
     r"\1\2 \3_length; /**< the length of `\3` in bytes */"),
    (re.compile(r"^(\s*)(uint32_t) (\w+)_end;\s*$"),
     r"\1\2 \3_end; /**< one past the end of the range from `\3_start` */"),
    (re.compile(r"^(\s*)(size_t) (\w+)_count;\s*$"),
     r"\1\2 \3_count; /**< the number of entries of the array before it */"),
]


def lengths(lines):
    """Documents the bare members that IMPLIED describes."""
    out = []
    for line in lines:
        for pattern, replacement in IMPLIED:
            line = pattern.sub(replacement, line)
        out.append(line)
    return out


def grouped(lines):
    """Wraps each run of two or more declarations after a comment in a member
    group: it opens on the comment's first line and closes on the run's
    last line."""
    out = list(lines)
    index = 0
    while index < len(out):
        if not out[index].lstrip().startswith(("///", "/**")):
            index += 1
            continue
        first = index
        while index < len(out) and is_comment(out[index]):
            index += 1
        statements = 0
        while index < len(out) and out[index].strip() and not is_comment(out[index]):
            text = out[index].rstrip()
            if re.match(r"^\s*(public|protected|private):|^\s*#|^\s*}", text):
                break  # the run ends before it
            if text.endswith("{"):
                statements = 0  # a body or a scope: no group
                break
            if text.endswith(";") or text.endswith("}"):
                statements += 1
            index += 1
        several = statements == 1 and re.match(r"^\s*[\w:<>]+\s+\w+(\s*,\s*\w+)+;", out[index - 1])
        if statements >= 2 or several:
            out[first] = "/**@{*/" + out[first]
            out[index - 1] += " /**@}*/"
    return out


def main(path):
    with open(path, encoding="utf-8") as header:
        lines = header.read().split("\n")
    sys.stdout.write("\n".join(grouped(lengths(documented(lines)))))


if __name__ == "__main__":
    main(sys.argv[1])
