#!/usr/bin/env python3
"""Writes the expected mimic symbol templates (tests/data/groups/mimic-templates.tsv) from the
Markdown text that lists them, so that the template test compares the code with the text and not
with a second hand copy of it.

    python3 tests/groups/make_mimic_templates.py TEXT.md > tests/data/groups/mimic-templates.tsv

The text's table has one row a symbol: its number, its main element ("object a, b, c" for an
object part with three state glyphs, "glyph n" for a display character) and its parts, "required:"
and "optional:" lists of "object a/b/c at (x, y)" and "n (x, y)". One line a record: symbol,
role (1 required or the main element, 2 optional, 65535 the end), x offset, y offset, glyph code
and the three state glyphs, separated by tabs.
"""

import re
import sys

HEADER = "| # | Main element | Parts |"
NUMBER = r"(-?\d+)"
PART = re.compile(r"object (\d+)/(\d+)/(\d+) at \(" + NUMBER + ", " + NUMBER + r"\)|(\d+) \(" + NUMBER + ", " + NUMBER + r"\)")


def records(main, parts):
    out = []
    m = re.fullmatch(r"object (\d+), (\d+), (\d+)", main)
    if m:
        out.append((1, 0, 0, 0, *map(int, m.groups())))
    else:
        out.append((1, 0, 0, int(re.fullmatch(r"glyph (\d+)", main).group(1)), 0, 0, 0))
    for section in parts.split(";"):
        section = section.strip()
        if section == "none":
            continue
        role_name, _, items = section.partition(":")
        role = {"required": 1, "optional": 2}[role_name.strip()]
        for p in PART.finditer(items):
            if p.group(1):
                out.append((role, int(p.group(4)), int(p.group(5)), 0, int(p.group(1)), int(p.group(2)), int(p.group(3))))
            else:
                out.append((role, int(p.group(7)), int(p.group(8)), int(p.group(6)), 0, 0, 0))
    out.append((0xFFFF, 0, 0, 0, 0, 0, 0))
    return out


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().replace("\u2212", "-").splitlines()
    start = lines.index(HEADER) + 2
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        for record in records(cells[1], cells[2]):
            print("\t".join([cells[0], *map(str, record)]))


if __name__ == "__main__":
    main()
