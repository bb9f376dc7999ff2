#!/usr/bin/env python3
"""Writes the relays of the maintenance tests, beside itself:

loader-gen1.json          a first-generation relay: 2 MB external flash, boot code 5.7 at 38400 bit/s,
                          its database kept as a text of some 200 lines
loader-gen1-slowboot.json the same relay whose boot code answers only at 9600 bit/s
loader-gen1-large.json    the same relay with a database text of some 400 KB
loader-gen1-notext.json   the same relay going to its boot code without a database text ("[@@")
loader-gen1-flash.json    the first-generation relay that keeps its database in flash
loader-q47.json           a Q47 relay: 1 MB CPU flash, 4 MB external flash, RAM at 0xFEE000, its
                          database sent as text
loader-q47-flash.json     the Q47 relay that keeps its database in flash
loader-gen1-badlines.json the first-generation relay whose default-value list announces one line more
                          than it sends
loader-q47-815.json       a Q47 relay whose software type is ZOLT 815
loader-q47-fresh.json     a fresh Q47 relay (SerNo 100, FirstStart 1) whose boot header has no serial number,
                          birth date, HW version, order code or Device ID yet
loader-gen1-boot43.json   the first-generation relay with boot code 4.3
loader-q47-erased.json    the Q47 relay whose external flash holds no program header (software type unknown)
loader-q47-v10160.json    the Q47 relay running firmware 10.160
loader-q47-v30200.json    the Q47 relay running firmware 30.200, one version too old for update-safe
loader-q47-v30201.json    the Q47 relay running firmware 30.201
loader-gen1-readonly.json the first-generation relay whose firmware only reads Delay2, so that the
                          database text's line for it is refused
loader-q47-test.json      a Q47 relay of the test generation (software type Q480TEST)
loader-gen1-objects.json  the first-generation relay with a small firmware and objects of its flash
                          file system at 64 KB boundaries above it (see flash_objects)
loader-q47-objects.json   the Q47 relay with the same objects below the top of its external flash
loader-gen1-cfi10.json    the first-generation relay whose flash chip's CFI tells algorithm version 1.0
                          (a CPU card to replace), no voltages and unknown page mode
loader-gen1-weak.json     the first-generation relay whose sector 0x4000 keeps the first write after
                          the relay started wrong, so that writing it needs a second pass
loader-gen1-booting.json  loader-gen1-objects.json whose program header's CRC covers the code in its
                          flash, so that it passes the boot check from the start
loader-q47-booting.json   loader-q47-objects.json, its program header's CRC likewise made

The first-generation relays of loader-gen1.json, -cfi10 and -weak answer the CFI query (QRY and
PRI tables) with their own values; the others' flash chips have no CFI.

Each relay's flash holds its boot header and program header; loader-gen1-notext.json's boot
header gives no FLASH size (0xFFFFFFFF).

The output is the same on every run.
"""

import json
import os


def items(device_type, serial, first_start, name):
    def item(n, description, access, range_, value):
        return {"name": n, "description": description, "label": n, "access": access, "range": range_,
                "values": [value]}
    return [
        item("ZoltType", "Firmware mode", "R CaW", "MODE3", "3"),
        item("DeviceType", "Device type", "R CaW", "STRING", device_type),
        item("DeviceName", "Name of the relay", "R CoW", "STRING", name),
        item("mAOptionParameter", "mA output option", "R CaW", "ENUM No Yes", "No"),
        item("SerNo", "Serial number", "R CaW", "STRING", serial),
        item("FirstStart", "First start after production", "R CaW", "RANGE 0 1", first_start),
        item("QuibVersion", "Boot code version", "R", "STRING", "5.7"),
        item("AllowReset", "Restart by command allowed", "R", "ENUM No Yes", "Yes"),
        item("LocalPortBitRate", "Local port bit rate", "R CoW", "ENUM 9600 19200 38400 115200", "38400"),
        item("TestedBy", "Production test", "R CaW", "STRING", "QA"),
        item("AccessLevel", "Access level of the session", "R",
             "ENUM USER OPERATOR CONFIGURATOR CALIBRATION", "USER"),
        # Only the firmware's own guard value starts the E2PROM initialisation.
        item("ForcedE2promInit", "Forced E2PROM initialisation", "R CaW", "RANGE 31415 31415", "0"),
        item("InitE2proms", "Initialise the E2PROMs from the defaults", "R CaW", "RANGE 0 1", "0"),
    ] + settings()


# The items of the database text, at other values than the text gives them.
def settings():
    out = []
    for stage in range(1, 41):
        out.append({"name": "Iset%d" % stage, "description": "Start current %d" % stage, "label": "Iset%d" % stage,
                    "access": "R CaW", "range": "RANGE 0 100", "values": ["0.00", "0.00"]})
        out.append({"name": "Delay%d" % stage, "description": "Delay %d" % stage, "label": "Delay%d" % stage,
                    "access": "R CaW", "range": "RANGE 0 10", "values": ["0.00"]})
    return out


def db_text():
    lines = ["PACK 3", "START", "LINES 190", "FORMAT", "Line protection relay settings",
             "Exported for the update; free text has no checksum", "START"]
    for stage in range(1, 41):
        lines.append("s Iset%d[0]=%d.%02d;" % (stage, stage, stage * 3 % 100))
        lines.append("s Iset%d[1]=%d.50;" % (stage, stage + 1))
        lines.append("s Delay%d=%d.%02d;" % (stage, stage % 7, stage * 11 % 100))
        lines.append("w %06X %s;" % (0x8000 + stage * 16, "".join("%02X" % ((stage * 7 + k) & 0xFF) for k in range(6))))
        lines.append("w %06X%s;" % (0x9000 + stage * 4, "0"))
    return lines


def relay(comment, identity, device_type, serial, first_start, maintenance):
    return {
        "comment": comment,
        "identity": identity,
        "line": {"bitRate": 38400, "framing": "8N1", "onMismatch": "garbage"},
        "prompt": "plain",
        "passwords": {"8531": 0, "2222": 2, "70826": 3},
        "items": items(device_type, serial, first_start, "Line J07"),
        "maintenance": maintenance,
    }


def boot_header(serial, hw, boot_code, order, device_id, flash, ram, cpu, trafo, nvram, birth=(2019, 5, 14, 9, 30)):
    h = {"hwVersion": hw, "bootCode": boot_code, "secondLine": "ZOLT relay boot block", "orderCode": order,
         "deviceId": device_id, "flashSize": flash, "ramSize": ram, "e2promCpuSize": cpu,
         "e2promTrafoSize": trafo, "nvramSize": nvram}
    if serial is not None:
        h["serial"] = serial
    if birth is not None:
        h["birth"] = list(birth)
    return h


def program_header(usage, count, sw_type, for_device, version):
    return {"flashUsage": usage, "updateCount": count, "date": [2024, 3, 7, 14, 5], "softwareType": sw_type,
            "forDevice": for_device, "version": list(version)}


# The firmware's default values, as "g RAMdefValues" lists them: blocks in two 64 KB sectors.
def ram_defaults(base):
    return [{"address": base, "hex": "".join("%02X" % ((k * 5 + 1) & 0xFF) for k in range(16))},
            {"address": base + 0x40, "hex": "".join("%02X" % ((k * 3 + 7) & 0xFF) for k in range(24))},
            {"address": base + 0x10000, "hex": "0011223344556677"}]


here = os.path.dirname(os.path.abspath(__file__))
gen1 = {"generation": 2, "firmwareBitRate": 38400, "bootBitRate": 38400, "ramLoaderBitRate": 115200,
        "extFlashSize": 0x200000, "reportedBitRate": 38400, "resetRefusals": 2, "dbText": db_text(),
        "bootHeader": boot_header(5678, "1.2", "$Revision: 5.7 $", "ZOLT210-A1-B2", "KV-0042", 0x200000, 0x100000,
                                  0x2000, 0x800, 0),
        "programHeader": program_header(0x1BFFFF, 10012, "ZOLT 210", "Line protection relay", (2, 1, 0)),
        "ramDefaults": ram_defaults(0x1A0000)}
slow = dict(gen1, bootBitRate=9600)
q47 = {"generation": 1, "firmwareBitRate": 38400, "q47Mode": 0x55, "cpuFlashSize": 0x100000,
       "extFlashSize": 0x400000, "internalRamSize": 0xE000, "reportedBitRate": 38400, "dbText": db_text(),
       "bootHeader": boot_header(4711, "3.1", "Q470 loader 2.14", "ZOLT812-F-K9", "KV-4711", 0x400000, 0x200000,
                                 0x8000, 0x800, 0x100000),
       "programHeader": program_header(0x2DFFFF, 10003, "ZOLT 812", "Feeder protection relay", (6, 2, 1)),
       "ramDefaults": ram_defaults(0x6A0000)}
files = {
    "loader-gen1.json": relay("A first-generation line relay for maintenance: 2 MB external flash, boot code 5.7 "
                              "at 38400 bit/s, its database sent as text.",
                              ["ZOLT 210 Line protection relay", "Firmware V2.1.0"], "ZOLT 210", "5678", "0", gen1),
    "loader-gen1-slowboot.json": relay("The first-generation relay whose boot code answers only at 9600 bit/s.",
                                       ["ZOLT 210 Line protection relay", "Firmware V2.1.0"], "ZOLT 210", "5679",
                                       "0", slow),
    "loader-gen1-large.json": relay("The first-generation relay with a large database: a curve of 16000 points.",
                                    ["ZOLT 210 Line protection relay", "Firmware V2.1.0"], "ZOLT 210", "5681", "0",
                                    dict(gen1, curvePoints=16000)),
    "loader-gen1-notext.json": relay("The first-generation relay that goes to its boot code without sending a "
                                     "database text.", ["ZOLT 210 Line protection relay", "Firmware V2.1.0"],
                                     "ZOLT 210", "5680", "0", dict(gen1, bootWithoutText=True, dbText=[],
                                          bootHeader=dict(gen1["bootHeader"], flashSize=0xFFFFFFFF, serial=5680))),
    "loader-gen1-flash.json": relay("The first-generation relay that keeps its database in flash.",
                                    ["ZOLT 210 Line protection relay", "Firmware V2.1.0"], "ZOLT 210", "5682", "0",
                                    dict(gen1, databaseInFile=False, dbText=[],
                                         bootHeader=dict(gen1["bootHeader"], serial=5682))),
    "loader-gen1-badlines.json": relay("The first-generation relay whose default-value list announces one line "
                                       "more than it sends.", ["ZOLT 210 Line protection relay", "Firmware V2.1.0"],
                                       "ZOLT 210", "5683", "0",
                                       dict(gen1, ramDefaultsLinesOff=1, bootHeader=dict(gen1["bootHeader"], serial=5683))),
    "loader-q47.json": relay("A Q47 feeder relay for maintenance: 1 MB CPU flash, 4 MB external flash.",
                             ["ZOLT 812 Feeder protection relay", "Firmware V6.2.1"], "ZOLT 812", "4711", "0", q47),
    "loader-q47-flash.json": relay("The Q47 feeder relay that keeps its database in flash.",
                                   ["ZOLT 812 Feeder protection relay", "Firmware V6.2.1"], "ZOLT 812", "4712", "0",
                                   dict(q47, databaseInFile=False, dbText=[])),
    "loader-q47-815.json": relay("A Q47 feeder relay of software type ZOLT 815.",
                                 ["ZOLT 815 Feeder protection relay", "Firmware V6.2.1"], "ZOLT 815", "4713", "0",
                                 dict(q47, programHeader=program_header(0x2DFFFF, 10003, "ZOLT 815",
                                                                        "Feeder protection relay", (6, 2, 1)))),
    "loader-q47-fresh.json": relay("A Q47 relay fresh from production: SerNo 100, FirstStart 1.",
                                   ["ZOLT 812 Feeder protection relay", "Firmware V6.2.1"], "ZOLT 812", "100", "1",
                                   dict(q47, bootHeader=boot_header(None, "", "Q470 loader 2.14", "", "", 0x400000,
                                                                    0x200000, 0x8000, 0x800, 0x100000, birth=None))),
}


def q47_version(serial, version):
    return relay("The Q47 feeder relay running firmware %d.%d." % version[:2],
                 ["ZOLT 812 Feeder protection relay", "Firmware V%d.%d.%d" % version], "ZOLT 812", str(serial), "0",
                 dict(q47, bootHeader=dict(q47["bootHeader"], serial=serial),
                      programHeader=program_header(0x2DFFFF, 10003, "ZOLT 812", "Feeder protection relay", version)))


files.update({
    "loader-gen1-boot43.json": relay("The first-generation relay with boot code 4.3.",
                                     ["ZOLT 210 Line protection relay", "Firmware V2.1.0"], "ZOLT 210", "5684", "0",
                                     dict(gen1, bootHeader=dict(gen1["bootHeader"], serial=5684,
                                                                bootCode="$Revision: 4.3 $"))),
    "loader-q47-erased.json": relay("The Q47 relay whose external flash holds no program header.",
                                    ["ZOLT K9 Feeder manager", "Firmware V6.2.1"], "ZOLT K9", "4714", "0",
                                    dict({k: v for k, v in q47.items() if k != "programHeader"},
                                         bootHeader=dict(q47["bootHeader"], serial=4714))),
    "loader-q47-v10160.json": q47_version(4715, (10, 160, 0)),
    "loader-q47-v30200.json": q47_version(4716, (30, 200, 0)),
    "loader-q47-v30201.json": q47_version(4717, (30, 201, 0)),
})


def read_only(relay_, name):
    for entry in relay_["items"]:
        if entry["name"] == name:
            entry["access"] = "R"
    return relay_


files["loader-gen1-readonly.json"] = read_only(
    relay("The first-generation relay whose firmware only reads Delay2.", ["ZOLT 210 Line protection relay", "Firmware V2.1.0"],
          "ZOLT 210", "5678", "0", gen1), "Delay2")

files["loader-q47-test.json"] = relay(
    "A Q47 relay of the test generation.", ["Q480TEST Test relay", "Firmware V6.2.1"], "Q480TEST", "4718", "0",
    dict(q47, bootHeader=dict(q47["bootHeader"], serial=4718),
         programHeader=program_header(0x2DFFFF, 10003, "Q480TEST", "Test relay", (6, 2, 1))))

# --- Flash file system objects ------------------------------------------------------------------
# Headers as the firmware reads them, big-endian: a language packet's 256-byte header (size at 2,
# date at 8, mark at 98, name, names and table offsets at 104, 108 and 112) with its name at 272; a
# font's "RIVIZIVI", size at 8 and name at 16 in an 80-byte header; a file's "ZOLTFILE", size at 8
# (header and content) and name at 12 in a 268-byte header. The simulator fills each body to its
# size with a pattern.
def be32(v):
    return bytes([(v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF])


def packet_header(name, size, month=3):
    h = bytearray(512)
    h[2:6] = be32(size)
    h[8:10] = bytes([2024 >> 8, 2024 & 0xFF])
    h[10], h[11], h[12], h[13] = month, 7, 14, 5
    h[14:22] = b"ZOLT 210"
    h[98] = 1
    h[104:108] = be32(272)
    h[108:112] = be32(512)
    h[112:116] = be32(0x400)
    h[272:272 + len(name)] = name.encode()
    return bytes(h)


def font_header(name, size):
    h = bytearray(80)
    h[0:8] = b"RIVIZIVI"
    h[8:12] = be32(size)
    h[16:16 + len(name)] = name.encode()
    return bytes(h)


def file_header(name, size):
    h = bytearray(268)
    h[0:8] = b"ZOLTFILE"
    h[8:12] = be32(size + 268)
    h[12:12 + len(name.encode())] = name.encode()
    return bytes(h)


def flash_objects(start, top):
    """Objects from the top of the searched flash down, and one placed low at start + 0xF0000.
    Every free sector among them stands alone, so that the first generation has no two in a row."""
    def at(address, header, size, seed):
        return {"address": address, "hex": header.hex().upper(), "size": size, "seed": seed}
    t = top
    chain = t - 0x90000
    return [
        at(t - 0x20000, packet_header("English", 0x14000), 0x14000, 1),
        at(t - 0x40000, font_header("Big digits", 0x2400), 0x2400, 2),
        # Erased at its start, used further on.
        at(t - 0x60000 + 0x3000, b"\xC0\xFF\xEE\x00", 4, 0),
        at(chain, file_header("notes.txt", 0x6000 - 268), 0x6000, 3),
        at(chain + 0x6000, font_header("Small", 0x4000), 0x4000, 4),
        at(chain + 0xA000, font_header("Symbols", 0x8000), 0x8000, 5),
        at(t - 0xA0000, packet_header("Deutsch", 0x9000), 0x9000, 6),
        # A packet's header with month 13 is no packet.
        at(t - 0xC0000, packet_header("Svenska", 0x9000, month=13), 0x9000, 7),
        at(t - 0xE0000, file_header("../../.config/autostart/x.desktop", 0x800), 0x800 + 268, 8),
        at(t - 0x100000, b"\x00\x11\x22\x33", 0x200, 9),
        at(start + 0xF0000, file_header("low.txt", 0x1000), 0x1000 + 268, 10),
    ]


# Its RAM loader keeps the boot code's rate: a language packet file names no loader speed.
files["loader-gen1-objects.json"] = relay(
    "The first-generation relay with a firmware of 832 KB and flash file system objects above it.",
    ["ZOLT 210 Line protection relay", "Firmware V2.1.0"], "ZOLT 210", "5685", "0",
    dict(gen1, ramLoaderBitRate=0, bootHeader=dict(gen1["bootHeader"], serial=5685),
         programHeader=program_header(0xD0000, 10012, "ZOLT 210", "Line protection relay", (2, 1, 0)),
         flashObjects=flash_objects(0, 0x200000)))
files["loader-q47-objects.json"] = relay(
    "The Q47 relay with a firmware of 896 KB in external flash and flash file system objects above it.",
    ["ZOLT 812 Feeder protection relay", "Firmware V6.2.1"], "ZOLT 812", "4718", "0",
    dict(q47, bootHeader=dict(q47["bootHeader"], serial=4718),
         programHeader=program_header(0xE0000, 10003, "ZOLT 812", "Feeder protection relay", (6, 2, 1)),
         flashObjects=flash_objects(0x400000, 0x800000)))
# A CFI table by word offset: the QRY table at 0x10, the primary extended table (PRI) at 0x40.
def cfi_table(alternate, vcc, vpp, program, erase, size, version, burst, page):
    words = [0] * 0x4D
    words[0x10:0x13] = [ord("Q"), ord("R"), ord("Y")]
    words[0x13] = 0x0002
    words[0x15] = 0x0040
    words[0x17] = alternate
    words[0x1B:0x1F] = [vcc[0], vcc[1], vpp[0], vpp[1]]
    words[0x1F], words[0x23] = program   # typical 2^a us, maximum factor 2^b
    words[0x21], words[0x25] = erase     # typical 2^c ms, maximum factor 2^e
    words[0x27] = size
    words[0x40:0x43] = [ord("P"), ord("R"), ord("I")]
    words[0x43], words[0x44] = ord(version[0]), ord(version[2])
    words[0x4B], words[0x4C] = burst, page
    return words


def with_chip(relay_, chip, **more):
    relay_["maintenance"] = dict(relay_["maintenance"], flashChip=chip, **more)
    return relay_


with_chip(files["loader-gen1.json"],
          {"manufacturer": 0x0001, "type": 0x2249,
           "cfi": cfi_table(0, (0x27, 0x36), (0, 0), (4, 5), (10, 4), 21, "1.1", 1, 1)})
files["loader-gen1-cfi10.json"] = with_chip(
    relay("The first-generation relay whose flash chip tells algorithm version 1.0.",
          ["ZOLT 210 Line protection relay", "Firmware V2.1.0"], "ZOLT 210", "5685", "0",
          dict(gen1, bootHeader=dict(gen1["bootHeader"], serial=5685))),
    {"manufacturer": 0x0004, "type": 0x22C4,
     "cfi": cfi_table(0x0001, (0, 0), (0, 0), (3, 4), (9, 4), 19, "1.0", 0, 3)})
files["loader-gen1-weak.json"] = with_chip(
    relay("The first-generation relay whose sector 0x4000 keeps its first write wrong.",
          ["ZOLT 210 Line protection relay", "Firmware V2.1.0"], "ZOLT 210", "5686", "0",
          dict(gen1, bootHeader=dict(gen1["bootHeader"], serial=5686))),
    {"manufacturer": 0x0001, "type": 0x2249,
     "cfi": cfi_table(0x0004, (0x45, 0x55), (0xB5, 0xC5), (5, 3), (11, 2), 22, "1.1", 2, 2)},
    weakSectors=[{"address": 0x4000, "failingWrites": 1}])

# The relays with flash objects whose program header's CRC the simulator makes from their flash
# ("crc": "code"): they would boot before any update, as a relay in service does.
def booting(relay_):
    maintenance = dict(relay_["maintenance"])
    maintenance["programHeader"] = dict(maintenance["programHeader"], crc="code")
    return dict(relay_, comment=relay_["comment"] + " Its program header's CRC covers its code.",
                maintenance=maintenance)


files["loader-gen1-booting.json"] = booting(files["loader-gen1-objects.json"])
files["loader-q47-booting.json"] = booting(files["loader-q47-objects.json"])

for name, content in files.items():
    with open(os.path.join(here, name), "w", newline="\n") as out:
        json.dump(content, out, indent=1)
        out.write("\n")
