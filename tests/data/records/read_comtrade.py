#!/usr/bin/env python3
"""An outside reader of COMTRADE record pairs, written from the published file format (revisions
1991 and 1999; ASCII and BINARY data) and from nothing of the program: the tests give it the pairs
the program writes, and outside pairs the program reads, and compare what both make of them.

    read_comtrade.py CFG DAT

prints one JSON object: the configuration fields, every channel's scaled values (a * x + b for
analog channels, 0 or 1 for status channels), each sample's time in microseconds from the first
sample, and "problems": every place where the pair departs from the format.
"""

import json
import re
import struct
import sys


def text_lines(data):
    return re.split(r"\r\n|\r|\n", data.decode("utf-8", errors="replace"))


class Reader:
    def __init__(self, cfg_bytes, dat_bytes):
        self.problems = []
        self.lines = text_lines(cfg_bytes)
        self.at = 0
        self.read_configuration()
        self.read_data(dat_bytes)

    def problem(self, text):
        self.problems.append(text)

    def next_fields(self):
        if self.at >= len(self.lines):
            raise ValueError("configuration ends early")
        line = self.lines[self.at]
        self.at += 1
        return line.split(",")

    def read_time(self, fields):
        # 1999: dd/mm/yyyy,hh:mm:ss.ssssss; 1991: mm/dd/yy
        if len(fields) != 2:
            self.problem("time line of %d fields" % len(fields))
            return None
        date = fields[0].split("/")
        clock = fields[1].split(":")
        if len(date) != 3 or len(clock) != 3:
            self.problem("time line %r" % ",".join(fields))
            return None
        if self.revision == 1991:
            month, day, year = (int(x) for x in date)
            if year < 100:
                year += 1900 if year >= 70 else 2000
        else:
            day, month, year = (int(x) for x in date)
            if len(date[2]) != 4:
                self.problem("year not of four digits")
        seconds, _, fraction = clock[2].partition(".")
        if self.revision == 1999 and len(fraction) != 6:
            self.problem("fraction not of six digits: %r" % fraction)
        microseconds = int((fraction + "000000")[:6]) if fraction else 0
        if not (1 <= month <= 12 and 1 <= day <= 31):
            self.problem("date out of range: %r" % fields[0])
        return [year, month, day, int(clock[0]), int(clock[1]), int(seconds), microseconds]

    def read_configuration(self):
        head = self.next_fields()
        self.station = head[0]
        self.device = head[1] if len(head) > 1 else ""
        self.revision = int(head[2]) if len(head) > 2 and head[2].strip() else 1991
        counts = self.next_fields()
        total = int(counts[0])
        analog_count = int(counts[1].rstrip("A"))
        digital_count = int(counts[2].rstrip("D"))
        if total != analog_count + digital_count:
            self.problem("channel total %d for %d + %d" % (total, analog_count, digital_count))
        self.analog = []
        for k in range(analog_count):
            f = self.next_fields()
            if self.revision == 1999 and len(f) != 13:
                self.problem("analog line %d has %d fields" % (k + 1, len(f)))
            if int(f[0]) != k + 1:
                self.problem("analog line %d numbered %s" % (k + 1, f[0]))
            channel = {"id": f[1], "phase": f[2], "ccbm": f[3], "unit": f[4], "a": float(f[5]),
                       "b": float(f[6] or 0), "skew": float(f[7] or 0), "min": int(f[8]), "max": int(f[9])}
            if len(f) >= 13:
                channel.update(primary=float(f[10]), secondary=float(f[11]), ps=f[12])
                if f[12] not in ("P", "p", "S", "s"):
                    self.problem("analog line %d PS %r" % (k + 1, f[12]))
            self.analog.append(channel)
        self.digital = []
        for k in range(digital_count):
            f = self.next_fields()
            if len(f) == 3:
                f = [f[0], f[1], "", "", f[2]]
            if len(f) != 5:
                self.problem("status line %d has %d fields" % (k + 1, len(f)))
            self.digital.append({"id": f[1], "phase": f[2], "ccbm": f[3], "normal": int(f[4])})
        self.line_frequency = self.next_fields()[0]
        nrates = int(self.next_fields()[0] or 0)
        self.rates = []
        for _ in range(max(nrates, 1)):
            f = self.next_fields()
            self.rates.append([float(f[0]), int(f[1])])
        self.start = self.read_time(self.next_fields())
        self.trigger = self.read_time(self.next_fields())
        self.file_type = self.next_fields()[0].strip().upper()
        self.time_multiplier = 1.0
        if self.revision >= 1999:
            self.time_multiplier = float(self.next_fields()[0] or 1)
        self.sample_count = self.rates[-1][1]

    def read_data(self, data):
        n_analog, n_digital = len(self.analog), len(self.digital)
        raw = [[] for _ in range(n_analog + n_digital)]
        numbers, stamps = [], []
        if self.file_type == "BINARY":
            words = (n_digital + 15) // 16
            record = struct.Struct("<II%dh%dH" % (n_analog, words))
            for k in range(self.sample_count):
                n, t, *values = record.unpack_from(data, k * record.size)
                numbers.append(n)
                stamps.append(t)
                for c in range(n_analog):
                    raw[c].append(values[c])
                for d in range(n_digital):
                    raw[n_analog + d].append(values[n_analog + d // 16] >> (d % 16) & 1)
        elif self.file_type == "ASCII":
            lines = [line for line in text_lines(data.rstrip(b"\x1a")) if line.strip()]
            for line in lines[:self.sample_count]:
                f = line.split(",")
                if len(f) != 2 + n_analog + n_digital:
                    self.problem("data line %s has %d fields" % (f[0], len(f)))
                numbers.append(int(f[0]))
                stamps.append(int(f[1]))
                for c in range(n_analog + n_digital):
                    raw[c].append(int(f[2 + c]))
            if len(lines) != self.sample_count:
                self.problem("%d data lines for %d samples" % (len(lines), self.sample_count))
        else:
            self.problem("file type %r" % self.file_type)
        if numbers != list(range(1, len(numbers) + 1)):
            self.problem("sample numbers out of sequence")
        for c, channel in enumerate(self.analog):
            outside = [x for x in raw[c] if not channel["min"] <= x <= channel["max"]]
            if outside:
                self.problem("analog %d: %d values outside min..max" % (c + 1, len(outside)))
            channel["values"] = [channel["a"] * x + channel["b"] for x in raw[c]]
        for d, channel in enumerate(self.digital):
            values = raw[n_analog + d]
            if any(x not in (0, 1) for x in values):
                self.problem("status %d: values other than 0 and 1" % (d + 1))
            channel["values"] = values
        self.times = self.sample_times(stamps)

    def sample_times(self, stamps):
        # A fixed rate times the samples; rate 0 leaves it to the stamps (in multiplier units).
        rate = self.rates[0][0]
        if rate > 0:
            return [k * 1e6 / rate for k in range(len(stamps))]
        return [(t - stamps[0]) * self.time_multiplier for t in stamps]

    def result(self):
        return {"revision": self.revision, "station": self.station, "device": self.device,
                "line_frequency": self.line_frequency, "rates": self.rates, "start": self.start,
                "trigger": self.trigger, "file_type": self.file_type,
                "time_multiplier": self.time_multiplier, "analog": self.analog,
                "digital": self.digital, "times": self.times, "problems": self.problems}


def main():
    with open(sys.argv[1], "rb") as cfg, open(sys.argv[2], "rb") as dat:
        reader = Reader(cfg.read(), dat.read())
    json.dump(reader.result(), sys.stdout)


if __name__ == "__main__":
    main()
