#!/usr/bin/env python3
"""Writes matrix-10.json and matrix-12.json: relays with an output matrix.

Both have a menu group "Matrix" whose info names the group "OutputMatrix" (type 4): its item 0,
the output masks (five kinds), the output list (relays, LEDs, flexible relays, extension relays
and virtual outputs, the kinds separated by items named "1"), the column list, then 60 connection
rows with markers among them (a section marker, and marker 17 before the last rows). Pages of
types 5 and 16 stand beside it; a status group holds the active-signal list after marker 40 and
"BlockStages". The rows of matrix-10 have 10 elements (16 logic inputs), those of matrix-12
have 12 (32 logic inputs, and the first flexible-relay element). Run it from anywhere; it writes
the files beside itself. The output is the same on every run.
"""

import json
import os

ROWS = 60
ACTIVE_SLOTS = 6


def build(elements):
    items = []

    def item(name, description, values, access="R", range_=None, length=None, label=""):
        entry = {"name": name, "description": description, "access": access}
        if label:
            entry["label"] = label
        if range_ is not None:
            entry["range"] = range_
        if length is not None:
            entry["length"] = length
        entry["values"] = values
        items.append(entry)
        return name

    item("DeviceName", "Name of the relay", ["Matrix bay"], "R CoW", "STRING", 20)
    item("DeviceType", "Type of the relay", ["ZOLT 830"], "R", "STRING", 16)
    item("SerNo", "Serial number", ["830-000%d" % elements], "R", "STRING", 16)
    item("pwd", "Password", ["****"], "W", "STRING", 8)

    kinds = [("T", "Trip relay", 8), ("L", "LED", 12), ("F", "Flexible relay", 4),
             ("R", "Extension relay", 4), ("V", "Virtual output", 8)]
    outputs = []
    for k, (prefix, text, count) in enumerate(kinds):
        if k > 0:
            outputs.append("1")
        for n in range(1, count + 1):
            description = "%s %d" % (text, n)
            outputs.append(item("%s%d" % (prefix, n), description, ["0"], range_="RANGE 0 1"))
    columns = [item("VO%d" % n, "Virtual input %d" % n, ["0"], range_="RANGE 0 1") for n in range(1, 9)]

    item("MatrixInfo", "Matrix version", ["2"], range_="RANGE 0 9")
    # Relay 8 and LEDs 11 and 12 are not in use.
    item("MatrixMasks", "Outputs in use", ["127", "1023", "15", "15", "127"], range_="RANGE 0 65535", length=5)
    item("MatrixOutputs", "Outputs", outputs, range_="LIST", length=len(outputs))
    item("MatrixColumns", "Columns", columns, range_="LIST", length=len(columns))

    names = []
    for n in range(1, 31):
        names.append(("OMC_Stage%02d" % n, "Stage %02d trip" % n))
    for n in range(1, 10):
        names.append(("OMC_In%d" % n, "Digital input %d" % n))
    for tag in "ABCDEFGHIJK":
        names.append(("OMC_Alarm" + tag, "Alarm " + tag))
    for n in range(1, 11):
        names.append(("OMC_LogicOut%d" % n, "Logic output %d" % n))
    assert len(names) == ROWS

    entries = ["MatrixInfo", "MatrixMasks", "MatrixOutputs", "MatrixColumns"]
    for r, (name, description) in enumerate(names):
        if r == 30:
            entries.append("12")
        if r == ROWS - 4:
            entries.append("17")
        values = [0] * elements
        if r % 3 == 0:
            values[1] = (1 << (r % 7)) | (1 if r % 2 else 0)
            values[3] = values[1] & 1
        if r % 4 == 1:
            values[0] = 1 << (r % 10)
            values[2] = values[0] if r % 8 == 1 else 0
        if r % 5 == 2:
            values[5] = 1 << (r % 16)
            values[9] = 1 << (r % 3)
        if r % 6 == 3:
            values[6] = 1 << (r % 16)
        if r % 7 == 4:
            values[7] = 1 << (r % 16)
        if elements > 10 and r % 9 == 5:
            values[10] = 1 << (r % 16)
        if elements > 11 and r % 11 == 6:
            values[11] = 1 << (r % 4)
        item(name, description, [str(v) for v in values], "R CoW",
             "RANGE 0 65535", elements)
        entries.append(name)

    active = item("ActiveSignals", "Active signals", ["-"] * ACTIVE_SLOTS, range_="LIST", length=ACTIVE_SLOTS)
    item("BlockStages", "Blocked stages", ["0"], range_="RANGE 0 65535")
    # The item a client sets to learn whether the relay takes "sm".
    item("LCDButtons", "Front panel buttons", ["0", "0", "0", "0"], "R W", "RANGE 0 1")

    groups = [
        {"name": "Ident", "title": "Identification", "type": 0, "folder": 0,
         "items": ["DeviceName", "DeviceType", "SerNo", "2", "pwd"]},
        {"name": "Status", "title": "Status", "type": 0, "folder": 1,
         "items": ["LCDButtons", "40", active, "BlockStages"]},
        {"name": "Matrix", "title": "Output matrix", "type": 4, "folder": 5,
         "info": ["4", "OutputMatrix"], "items": []},
        {"name": "OutputMatrix", "title": "Output matrix", "menu": False, "items": entries},
        {"name": "MatrixBits", "title": "Virtual inputs", "type": 5, "folder": 5,
         "info": ["5", "OutputMatrix"], "items": []},
        {"name": "MatrixSixteen", "title": "Sixteen outputs", "type": 16, "folder": 5,
         "info": ["16", "OutputMatrix"], "items": []},
    ]
    return {
        "comment": "Written by make-matrix.py: a relay with an output matrix of 5 kinds, %d rows of "
                   "%d elements, pages of types 5 and 16, the active-signal list after marker 40 and "
                   "BlockStages." % (ROWS, elements),
        "identity": ["ZOLT 830 Bay relay", "Firmware V8.0.%d" % elements],
        "prompt": "plain",
        "getWithoutIndex": "allElements",
        "multiSet": True,
        "items": items,
        "groups": groups,
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for elements in (10, 12):
        with open(os.path.join(here, "matrix-%d.json" % elements), "w", encoding="utf-8") as out:
            json.dump(build(elements), out, indent=1, ensure_ascii=False)
            out.write("\n")


if __name__ == "__main__":
    main()
