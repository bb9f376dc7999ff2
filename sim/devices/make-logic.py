#!/usr/bin/env python3
"""Writes the logic relays: the matrix relays of make-matrix.py with a logic group (type 26).

The group "Logic" holds, by position: a version item, the program item "LogicProgram" (400
elements), the function status item "LogicStatus", twenty logic outputs that are matrix rows
(OMC_LogicOut1..10, OMC_AlarmA..J), twenty "LogOutRedir" items and thirty-one "LogInfo" texts.

The program has three blocks:
  block 0: AND (input 0), OR (input 1), RS (inputs 2, 3), CT (inputs 4, 5; count 5),
           AND (input 6; off-delay 0xFF05, stored escaped) driving logic output 2;
  block 1: OR+AND fed by the first AND and the OR, driving logic output 0;
           XOR fed by the RS and the CT (inverted output);
  block 2: INVAND fed by the XOR, driving logic output 5.
Element 7 of the rows holds exactly the inputs the program uses; logic outputs 0, 2 and 5 drive
outputs, the others none.

  logic-10.json, logic-12.json  rows of 10 and 12 elements (16 and 32 logic inputs)
  logic-misnamed-12.json        the third logic output misnamed, only 30 LogInfo items
  logic-noredir-12.json         no LogOutRedir and no LogInfo items (no redirection mode)

Run it from anywhere; it writes the files beside itself. The output is the same on every run.
"""

import json
import os
import runpy

here = os.path.dirname(os.path.abspath(__file__))
build_matrix_relay = runpy.run_path(os.path.join(here, "make-matrix.py"), run_name="make_matrix")["build"]

BLOCK, END = 0xFF01, 0xFF02
AND, OR, RS, CT, XOR, ORAND, INVAND = 0xFF0A, 0xFF0B, 0xFF0C, 0xFF0D, 0xFF0F, 0xFF10, 0xFF12
CAPACITY = 400

PROGRAM = [
    BLOCK, 0,
    AND, 0, 0, 0x1,
    OR, 10, 20, 0x2,
    RS, 0, 0, 0x4,
    CT, 0, 0, 0x4, 5,
    AND, 0x10005, 100, 0,
    BLOCK, 0x2,
    ORAND, 0, 0, 0,
    XOR, 0, 0, 0x1,
    BLOCK, 0,
    INVAND, 0, 50, 0,
    END,
]
# Logic input bits of element 7 by row.
INPUTS = {"OMC_Stage01": 0x1, "OMC_Stage02": 0x6, "OMC_Stage03": 0x8, "OMC_In1": 0x10, "OMC_In2": 0x60,
          "OMC_Stage04": 0x40}
LOGIC_OUTPUTS = ["OMC_LogicOut%d" % n for n in range(1, 11)] + ["OMC_Alarm" + t for t in "ABCDEFGHIJ"]
# Connections of logic outputs 0, 2 and 5: (element, mask); relays are element 1, LEDs element 0.
CONNECTED = {0: (1, 0x3), 2: (0, 0x4), 5: (1, 0x8)}
REDIRECTIONS = [2, 0, 5, 1, 3, 4] + list(range(6, 20))


def build(elements, misnamed=False, redirections=True):
    relay = build_matrix_relay(elements)
    items = {item["name"]: item for item in relay["items"]}
    for name in LOGIC_OUTPUTS + list(INPUTS):
        values = ["0"] * elements
        values[7] = str(INPUTS.get(name, 0))
        if name in LOGIC_OUTPUTS and LOGIC_OUTPUTS.index(name) in CONNECTED:
            element, mask = CONNECTED[LOGIC_OUTPUTS.index(name)]
            values[element] = str(mask)
        items[name]["values"] = values
    for item in relay["items"]:
        if item["name"].startswith("OMC_") and item["name"] not in INPUTS:
            item["values"][7] = "0"
            if elements > 10:
                item["values"][10] = "0"

    def add(entry):
        relay["items"].append(entry)
        return entry["name"]

    entries = [
        add({"name": "LogicVersion", "description": "Logic version", "access": "R", "range": "RANGE 0 9",
             "values": ["1"]}),
        add({"name": "LogicProgram", "description": "Logic program", "access": "R CoW", "range": "RANGE 0 131071",
             "length": CAPACITY, "values": [str(v) for v in PROGRAM] + ["0"] * (CAPACITY - len(PROGRAM))}),
        add({"name": "LogicStatus", "description": "Logic function status", "access": "R", "range": "STRING",
             "length": 60, "values": [""]}),
    ]
    outputs = list(LOGIC_OUTPUTS)
    if misnamed:
        outputs[2] = "MC_LogicOut3"
        items["OMC_LogicOut3"]["name"] = "MC_LogicOut3"
        relay["groups"][3]["items"] = [("MC_LogicOut3" if e == "OMC_LogicOut3" else e)
                                       for e in relay["groups"][3]["items"]]
    entries += outputs
    if redirections:
        for n, value in enumerate(REDIRECTIONS, 1):
            entries.append(add({"name": "LogOutRedir%d" % n, "description": "Logic output of gate %d" % n,
                                "access": "R CoW", "range": "RANGE 0 255", "values": [str(value)]}))
        for n in range(1, 31 if misnamed else 32):
            entries.append(add({"name": "LogInfo%d" % n, "description": "Info %d" % n, "access": "R CoW",
                                "range": "STRING", "length": 60, "values": ["Start" if n == 1 else ""]}))
    relay["groups"].append({"name": "Logic", "title": "Logic", "type": 26, "folder": 6, "items": entries})
    relay["comment"] = ("Written by make-logic.py: the matrix relay of make-matrix.py with a logic group of "
                        "three blocks.")
    return relay


def main():
    variants = {
        "logic-10.json": build(10),
        "logic-12.json": build(12),
        "logic-misnamed-12.json": build(12, misnamed=True),
        "logic-noredir-12.json": build(12, redirections=False),
    }
    for name, relay in variants.items():
        with open(os.path.join(here, name), "w", encoding="utf-8") as out:
            json.dump(relay, out, indent=1, ensure_ascii=False)
            out.write("\n")


if __name__ == "__main__":
    main()
