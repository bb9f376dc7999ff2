#!/usr/bin/env python3
"""Writes bay-iec103-arc.json: a bay relay with an IEC 60870-5-103 mapping (group type 31), the
arc-protection units on its bus (type 53) and a P-Q diagram (type 10).

The mapping group holds, by position: a version item, the mapping "I103Map" (an empty line 0,
three digital and three analog lines), the command item "I103Cmd" that takes one mapping line
at a time ("n: CLEAR" drops the lines from n on) and three signal lists, DIGITAL, ANALOG INTEGER
and ANALOG FLOAT. The relay refuses a mapping line of ASDU 9: it has no such measurands.

The arc group holds a version item, the unit lines "ArcUnitList" (an empty line 0, then three
units, the third of a type its list does not hold), the command item "ArcCmd" that configures one
unit (the line up to " SF="), three bus items, a spare item and the five QXM lists. The unit at
bus address 5 does not answer: its configuration is refused.

The P-Q diagram holds a version item and items 1 to 9: the base value, a limit on P, the
operating point (P, Q), a spare, two limits in percent and the two points of the purple region.

Run it from anywhere; it writes the file beside itself. make-station-large.py takes the groups
from here. The output is the same on every run.
"""

import json
import os

here = os.path.dirname(os.path.abspath(__file__))


def item(name, description, values, access="R CoW", range_="LINES", length=None, unit="", label=""):
    entry = {"name": name, "description": description}
    if unit:
        entry["unit"] = unit
    if label:
        entry["label"] = label
    entry["access"] = access
    entry["range"] = range_
    entry["length"] = length if length is not None else len(values)
    entry["values"] = [str(v) for v in values]
    return entry


MAPPING = [
    "",
    "001: F=160 I=016 T=D E=GE- D=0/1",
    "002: F=160 I=017 T=D E=GEC D=0/2",
    "003: F=160 I=018 T=D E=--C D=0/3",
    "4: F=160 I=144 T=A ASDU=3.1 D=1/0",
    "5: F=160 I=145 T=A ASDU=3.3 D=1/1,2,255,3",
    "6: F=160 I=146 T=A ASDU=4 D=2/0",
]


def iec103_items():
    """The items of the mapping group, by position."""
    return [
        item("I103Version", "Mapping version", [1], access="R", range_="RANGE 0 9"),
        item("I103Map", "IEC-103 mapping", MAPPING),
        item("I103Cmd", "IEC-103 mapping command", ["-"], access="CoW", range_="STRING", length=1),
        item("I103Digital", "Digital signals",
             ["DIGITAL", "1: E=GEC D=Trip L1", "2: E=GEC D=Breaker open", "3: E=--C D=Remote command",
              "4: E=GE- D=Start I>"]),
        item("I103Integer", "Analog integer signals",
             ["ANALOG INTEGER", "0: D=IL1", "1: D=IL2", "2: D=IL3", "3: D=Io", "4: D=U12"]),
        item("I103Float", "Analog float signals", ["ANALOG FLOAT", "0: D=Frequency", "1: D=Power factor"]),
    ]


UNITS = [
    "",
    "1: A=1 W=1.02 H=4 T=0/0 L=1/01 I=1/02 P=3/00 C=LIR SF=0 SL=0 P1=0",
    "2: A=2 W=1.02 H=0 T=0/1 L=1/00 I=1/00 P=3/01 C=--- SF=1 SL=0 P1=0",
    "3: A=5 W=2.00 H=2 T=0/7 L=1/00 I=1/00 P=4/00 C=L-- SF=0 SL=1 P1=2",
]


def arc_items():
    """The items of the arc-protection group, by position."""
    return [
        item("ArcVersion", "Arc unit version", [1], access="R", range_="RANGE 0 9"),
        item("ArcUnitList", "Units on the bus", UNITS),
        item("ArcCmd", "Unit configuration", ["-"], access="CoW", range_="STRING", length=1),
        item("ArcBusState", "Bus state", [1], access="R", range_="RANGE 0 9"),
        item("ArcBusErrors", "Bus errors", [0], access="R", range_="RANGE 0 65535"),
        item("ArcScan", "Scan the bus", [0], range_="RANGE 0 1"),
        item("ArcSpare", "Spare", [0], access="R", range_="RANGE 0 9"),
        item("ArcDevices", "Unit types",
             ["QXM_DEVICES", "0: C=LIR D=QXM-4 sensor unit", "1: C=--- D=QXM-0 I/O unit", "2: C=LI- D=QXM-2 current unit"]),
        item("ArcGroups", "Protection groups", ["QXM_GROUPS", "0: D=Group 0", "1: D=Busbar A", "2: D=Busbar B"]),
        item("ArcSublocations", "Sublocations", ["QXM_SUBLOCATIONS", "0: D=Cubicle 1"]),
        item("ArcScheme20", "Schemes of the 20P1", ["QXM_PROT_SCH_20P1", "0: D=Light only", "1: D=Light and current"]),
        item("ArcScheme21", "Schemes of the 21P1", ["QXM_PROT_SCH_21P1", "0: D=Selective trip"]),
    ]


def pq_items():
    """The items of the P-Q diagram, by position."""
    def setting(name, description, value, unit, label, high=100000):
        return item(name, description, [value], access="R OpW", range_="RANGE 0 %d" % high, unit=unit, label=label)
    return [
        item("PqVersion", "Diagram version", [1], access="R", range_="RANGE 0 9"),
        setting("PqSn", "Rated power", 1000, "kVA", "Sn"),
        setting("PqPlim", "Active power limit", 800, "kW", "P>"),
        setting("PqP", "Active power", 600, "kW", "P"),
        setting("PqQ", "Reactive power", 300, "kvar", "Q"),
        setting("PqSpare", "Spare", 0, "", "Spare"),
        setting("PqQlim1", "First reactive limit", 20, "%", "Q1<", 100),
        setting("PqQlim2", "Second reactive limit", 40, "%", "Q2<", 100),
        setting("PqB1", "Region start", 10, "%", "B1", 100),
        setting("PqB2", "Region end", 30, "%", "B2", 100),
    ]


def line_commands():
    return [
        {"command": "I103Cmd", "target": "I103Map", "kind": "mapping", "refuse": ["ASDU=9"]},
        {"command": "ArcCmd", "target": "ArcUnitList", "kind": "units", "refuse": ["A=5 "]},
    ]


def build():
    relay = {
        "comment": "Written by make-bay-iec103-arc.py: a bay relay with an IEC-103 mapping, arc units and a P-Q diagram.",
        "identity": ["ZOLT 840 Bay relay", "Firmware V8.1.4"],
        "prompt": "plain",
        "multiSet": True,
        "passwords": {"8531": 0, "1111": 1, "2222": 2},
        "items": [
            item("DeviceName", "Name of the relay", ["Special bay"], range_="STRING", length=20),
            item("DeviceType", "Type of the relay", ["ZOLT 840"], access="R", range_="STRING", length=16),
            item("SerNo", "Serial number", ["840-00002"], access="R", range_="STRING", length=16),
            item("pwd", "Password", ["****"], access="W", range_="STRING", length=8),
            item("AccessLevel", "Access level", ["USER"], access="R", range_="ENUM USER OPERATOR CONFIGURATOR CALIBRATION"),
        ],
    }
    groups = [{"name": "Ident", "title": "Identification", "type": 0, "folder": 0,
               "items": ["DeviceName", "DeviceType", "SerNo", "2", "pwd", "AccessLevel"]}]
    for name, title, type_, made in (("Iec103Map", "IEC 60870-5-103 mapping", 31, iec103_items()),
                                     ("ArcUnits", "Arc protection units", 53, arc_items()),
                                     ("PqDiagram", "P-Q diagram", 10, pq_items())):
        relay["items"] += made
        groups.append({"name": name, "title": title, "type": type_, "folder": 1, "items": [i["name"] for i in made]})
    relay["groups"] = groups
    relay["lineCommands"] = line_commands()
    return relay


if __name__ == "__main__":
    with open(os.path.join(here, "bay-iec103-arc.json"), "w", encoding="utf-8") as f:
        json.dump(build(), f, indent=1, ensure_ascii=False)
        f.write("\n")
