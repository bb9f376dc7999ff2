#!/usr/bin/env python3
"""Writes the mimic relays: a bay relay with a graphic display whose mimic group (type 28) holds,
by position: a version item, the layout item "MimicLayout" of (kind, count) pairs, the display
character table "MimicChars", the picture "MimicPicture" (300 elements, 700 in the oversized one, of x, y, code triples,
255 after the last), four object parameters "MimicObj1..4", two framed objects "MimicFrame1..2",
two measurement items, the text item, the display width and height and the three live items.

The picture is written the way a stored layout comes out: the text characters first ("ABC" and
"Feeder" as rows 6 pixels apart), then the glyphs of the breaker symbol around object 1 (the
symbol of an object 147/149/63 with glyphs 150, 151, 148 and the optional 143). Object 2 is a
plain switch (152/153/63), object 3 an empty slot (element 0 is 0), object 4 a disconnector
whose label is escaped ("Erotin $E4"). The character table leaves the editable codes 135 and
140 undefined.

  mimic-lcd.json        the relay above
  mimic-overfull.json   a picture of 210 characters, more than the editor's 200 slots
  mimic-bad-width.json  a display width of 7: the layout is malformed

Run it from anywhere; it writes the files beside itself. The output is the same on every run.
"""

import json
import os

here = os.path.dirname(os.path.abspath(__file__))

PICTURE_ELEMENTS = 300


def item(name, description, values, access="R CoW", range_="RANGE 0 255", length=None):
    entry = {"name": name, "description": description, "access": access, "range": range_,
             "values": [str(v) for v in values]}
    if length is not None:
        entry["length"] = length
    return entry


def text_row(x, y, text):
    triples = []
    for i, c in enumerate(text):
        triples += [x + 6 * i, y, ord(c)]
    return triples


def character_table():
    lines = []
    for code in range(32, 256):
        if code in (135, 140):
            continue
        lines.append("%d=%02x:%02x:%02x:%02x:%02x:%02x" % (code, code & 0x7F, 0x11, 0x11, 0x11, 0x7E, 0))
    return lines


def picture(overfull):
    if overfull:
        triples = []
        for i in range(210):
            triples += [(i % 20) * 6, (i // 20) * 6, 133]
    else:
        triples = text_row(10, 50, "ABC") + text_row(2, 2, "Feeder")
        triples += [34, 22, 150, 40, 22, 151, 34, 30, 148, 40, 26, 143]
    return triples + [255] * (picture_elements(overfull) - len(triples))


def picture_elements(overfull):
    return 700 if overfull else PICTURE_ELEMENTS


def mimic_items(overfull=False, width=128):
    """The items of the mimic group, by position."""
    layout = [1, 1, 0, 1, 2, 4, 3, 2, 4, 2, 5, 1, 6, 2, 7, 1, 8, 1, 9, 1]
    return [
        item("MimicVersion", "Mimic version", [1], access="R", range_="RANGE 0 9"),
        item("MimicLayout", "Mimic layout", layout, access="R", length=len(layout)),
        item("MimicChars", "Display characters", character_table(), range_="LINES", length=len(character_table())),
        item("MimicPicture", "Mimic picture", picture(overfull), length=picture_elements(overfull)),
        item("MimicObj1", "Breaker Q0", [1, 40, 30, 147, 149, 63, 0], length=7),
        item("MimicObj2", "Switch Q1", [1, 90, 30, 152, 153, 63, 0], length=7),
        item("MimicObj3", "Spare", [0, 0, 0, 0, 0, 0, 0], length=7),
        item("MimicObj4", "Erotin $E4", [1, 60, 10, 154, 155, 63, 0], length=7),
        item("MimicFrame1", "Local/remote", [1, 100, 5, 170, 169, 63, 0], length=7),
        item("MimicFrame2", "Auto-reclose", [0, 110, 5, 170, 169, 63, 0], length=7),
        item("MimicMeas1", "Measurements 1", ["IL1", "-", "Uab"], range_="LINES", length=3),
        item("MimicMeas2", "Measurements 2", ["-"], range_="LINES", length=1),
        item("MimicText", "Mimic text", ["SubLoc"], range_="STRING", length=1),
        item("MimicWidth", "Display width", [width], access="R", range_="RANGE 0 255"),
        item("MimicHeight", "Display height", [64], access="R", range_="RANGE 0 255"),
        item("MimicLiveMeas", "Live measurements", ["IL1 120 A", "-", "Uab 20.1 kV"], access="R", range_="LINES", length=3),
        item("MimicLiveObj", "Live object states", [149, 152, 0, 155], access="R", length=4),
        item("MimicLiveFrame", "Live framed states", [169, 170], access="R", length=2),
    ]


def build(overfull=False, width=128):
    relay = {
        "comment": "Written by make-mimic.py: a bay relay with a mimic group.",
        "identity": ["ZOLT 840 Bay relay", "Firmware V8.1.2"],
        "prompt": "plain",
        "getWithoutIndex": "allElements",
        "multiSet": True,
        "passwords": {"8531": 0, "1111": 1, "2222": 2},
        "items": [
            item("DeviceName", "Name of the relay", ["Mimic bay"], range_="STRING", length=20),
            item("DeviceType", "Type of the relay", ["ZOLT 840"], access="R", range_="STRING", length=16),
            item("SerNo", "Serial number", ["840-00001"], access="R", range_="STRING", length=16),
            item("pwd", "Password", ["****"], access="W", range_="STRING", length=8),
            item("AccessLevel", "Access level", ["USER"], access="R", range_="ENUM USER OPERATOR CONFIGURATOR CALIBRATION"),
        ],
    }
    mimic = mimic_items(overfull, width)
    relay["items"] += mimic
    relay["groups"] = [
        {"name": "Ident", "title": "Identification", "type": 0, "folder": 0,
         "items": ["DeviceName", "DeviceType", "SerNo", "2", "pwd", "AccessLevel"]},
        {"name": "Mimic", "title": "Mimic", "type": 28, "folder": 1, "items": [i["name"] for i in mimic]},
    ]
    return relay


def write(name, relay):
    with open(os.path.join(here, name), "w", encoding="utf-8") as f:
        json.dump(relay, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    write("mimic-lcd.json", build())
    write("mimic-overfull.json", build(overfull=True))
    write("mimic-bad-width.json", build(width=7))
