#!/usr/bin/env python3
"""Writes the expected XRio mapping rows (tests/data/xrio/map-rows.tsv) from the Markdown text
that lists them, so that the table test compares the code with the text and not with a second
hand copy of it.

    python3 tests/xrio/make_map_rows.py TEXT.md > tests/data/xrio/map-rows.tsv

The text has four tables: the constants (id, value), the rows without zones, the zone rows in
their zone-1 form and the differential rows. Zone z of 1..5 replaces the digit 1 of names and
XPaths by z; zone z of 6..10 by z - 5 and "e" in parameter names, "E" in XPaths. The operation
rows of all ten zones follow CUSTOM_DESC; the other zone rows follow the rows without zones,
zone by zone. One line a row: id, zone, parameter flag, value, import XPath, export parameter,
import parameter, selector, conversion, separated by tabs. ChangeDate's value depends on the day
and is written as <date>.
"""

import re
import sys

CONSTANTS = "| id | value |"
PLAIN = "| id | export parameter | import parameter | import XPath | conversion |"
ZONES = "| id | export parameter (zone 1) | import parameter | import XPath (zone 1) | selector (zone 1) | conversion |"
DIFFERENTIAL = "| id | export parameter | import XPath | conversion |"
OPERATION = "BLOCK_ZM_OPERATION_VALUE"


def table(lines, header):
    start = lines.index(header) + 2
    rows = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
    return rows


def text_of(cell):
    """A cell's text: its first quoted or backticked part; a dash or nothing is empty."""
    match = re.search(r'"([^"]*)"|`([^`]*)`', cell)
    if match:
        return match.group(1) if match.group(1) is not None else match.group(2)
    return "" if cell in ("", "—") else cell


def zone_form(text, zone, suffix_case):
    if zone <= 5:
        return text.replace("1", str(zone))
    return text.replace("1", str(zone - 5) + suffix_case)


def row(id_, zone, value, xpath, export, import_, selector, conversion, parameter=True):
    return [id_, str(zone), "1" if parameter else "0", value, xpath, export, import_ or export, selector,
            conversion]


def main(path):
    lines = [line.rstrip("\n") for line in open(path, encoding="utf-8")]
    out = []
    for cells in table(lines, CONSTANTS):
        id_ = text_of(cells[0])
        value = "<date>" if id_ == "ChangeDate" else text_of(cells[1])
        out.append(row(id_, 1, value, "", "", "", "", "0", parameter=False))

    zone_rows = table(lines, ZONES)

    def zone_row(cells, zone):
        return row(text_of(cells[0]), zone, "", zone_form(text_of(cells[3]), zone, "E"),
                   zone_form(text_of(cells[1]), zone, "e"), zone_form(text_of(cells[2]), zone, "e"),
                   zone_form(text_of(cells[4]), zone, "e"), cells[5])

    for cells in table(lines, PLAIN):
        id_ = text_of(cells[0])
        out.append(row(id_, 1, "", text_of(cells[3]), text_of(cells[1]), text_of(cells[2]), "", cells[4]))
        if id_ == "CUSTOM_DESC":
            operation = [c for c in zone_rows if text_of(c[0]) == OPERATION][0]
            out.extend(zone_row(operation, zone) for zone in range(1, 11))
    for zone in range(1, 11):
        out.extend(zone_row(cells, zone) for cells in zone_rows if text_of(cells[0]) != OPERATION)
    for cells in table(lines, DIFFERENTIAL):
        out.append(row(text_of(cells[0]), 1, "", text_of(cells[2]), text_of(cells[1]), "", "", cells[3]))

    print("# id\tzone\tparameter\tvalue\timport XPath\texport parameter\timport parameter\tselector\tconversion")
    for cells in out:
        print("\t".join(cells))


if __name__ == "__main__":
    main(sys.argv[1])
