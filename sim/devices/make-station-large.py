#!/usr/bin/env python3
"""Writes station-large.json: a large substation relay for whole-model reads and benchmarks.

The relay has some fifty menu groups and well over 1500 items: an identification group, item-table
groups of protection stages, measurements, inputs, outputs, the recorder and communication, plain
groups whose items are described one by one, and groups of every special type (output matrix and
its pages, event log, P-Q diagram, frame-only, logic, mimic, IEC 60870-5-103 mapping, arc units,
type 9); the output matrix and the logic are those of the matrix bay relay (make-logic.py). Its texts are in English with the Nordic letters and symbols a relay uses, and it
offers several languages. Run it from anywhere; it writes the file beside itself. The output is
the same on every run.
"""

import json
import os
import runpy

items = []
by_name = {}


def item(name, description, access, range_, values, unit="", label="", length=None):
    assert name not in by_name, name
    assert len(name.encode()) < 32, name
    entry = {"name": name, "description": description}
    if unit:
        entry["unit"] = unit
    if label:
        entry["label"] = label
    entry["access"] = access
    entry["range"] = range_
    if length is not None:
        entry["length"] = length
    entry["values"] = values
    items.append(entry)
    by_name[name] = entry
    return name


def setting(name, description, lo, hi, values, unit="", label="", access="R OpW"):
    return item(name, description, access, f"RANGE {lo} {hi}", values, unit, label)


def choice(name, description, choices, values, label="", access="R OpW"):
    words = " ".join(f'"{c}"' if " " in c else c for c in choices)
    for v in values:
        assert v in choices, (name, v)
    return item(name, description, access, "ENUM " + words, values, label=label)


def text(name, description, value, length=32, access="R CoW", label=""):
    return item(name, description, access, "STRING", [value], label=label, length=length)


def measurement(name, description, value, unit="", label="", hi=100000, count=1):
    values = [value] if count == 1 else [value] * count
    return item(name, description, "R", f"RANGE 0 {hi}", values, unit, label)


def command(name, description, access="R C", label=""):
    return item(name, description, access, "", ["-"], label=label)


groups = []


def group(name, title, type_, entries, folder=1, info=None, menu=True, table=None):
    g = {"name": name, "title": title, "type": type_, "folder": folder}
    if not menu:
        g["menu"] = False
    if info is not None:
        g["info"] = info
    g["items"] = entries
    if table is not None:
        g["table"] = table
    groups.append(g)


SETTING_GROUPS = 4
INPUTS = ["-"] + [f"DI{i}" for i in range(1, 17)] + ["VO1", "VO2", "VO3", "VO4"]
CURVES = ["DT", "NI", "VI", "EI", "LTI", "IEC NI", "IEC VI", "IEC EI", "IEEE MI", "IEEE VI", "IEEE EI", "RI"]

# --- Identification -------------------------------------------------------------------------------
ident = [
    text("DeviceName", "Name of the relay", "Bay E07 feeder protection", 40, label="Device name"),
    text("DeviceType", "Type of the relay", "ZOLT 8XS", 16, access="R", label="Device type"),
    text("SerNo", "Serial number", "8XS-0031337", 16, access="R", label="Serial number"),
    "2",
    text("pwd", "Password", "****", 8, access="W"),
    "3",
    text("MainLoc", "Main location", "Sähköasema Pohjoinen", 32, label="Station"),
    text("SubLoc", "Sub location", "Kenttä E07", 32, label="Bay"),
    text("CustomName", "Custom name", "Feeder to Öljysatama", 32, label="Name"),
    "255",
    text("PrgVersion", "Firmware version", "V2.3", 16, access="R", label="Version"),
    text("HwVersion", "Hardware version", "C4", 8, access="R", label="Hardware"),
    text("OrderCode", "Order code", "ZOLT8XS-B-2-A-1-N-1", 32, access="R", label="Order code"),
    choice("Language", "Language of the relay", ["English", "Suomi", "2nd"], ["English"], "Language",
           access="R CoW"),
    choice("ExtLan", "Language of the local display", ["English", "Suomi", "Svenska", "Deutsch", "Español"],
           ["English"], "Display language", access="R CoW"),
    choice("AccessLevel", "Access level of the session", ["USER", "OPERATOR", "CONFIGURATOR", "CALIBRATION"], ["USER"],
           "Access level", access="R"),
    choice("DateStyle", "Date format", ["y.m.d", "d.m.y", "m/d/y"], ["d.m.y"], "Date style", access="R CoW"),
    text("Date", "Date of the relay clock", "26.12.2024", 12, access="R W", label="Date"),
    text("Time", "Time of the relay clock", "10:42:07", 12, access="R W", label="Time"),
    choice("ForceFlag", "Forcing of outputs allowed", ["Off", "On"], ["Off"], "Force", access="R CoW"),
    "25",
    text("Ip", "IP address of the station bus port", "192.168.10.57", 16, label="IP address"),
    text("Netmask", "Network mask", "255.255.255.0", 16, label="Netmask"),
    text("Gateway", "Default gateway", "192.168.10.1", 16, label="Gateway"),
    "44",
    choice("WriteLock", "Remote write lock", ["Open", "Local", "Remote", "Timed", "Locked"], ["Open"],
           "Write lock", access="R CoW"),
    item("LockExempt", "Settings writable under the lock", "R", "LIST", ["SGrpAct_SG", "ResetLatches"],
         label="Exempt"),
    "45",
    "Language",
    "ExtLan",
    "46",
    "ActiveSG",
    "255",
]
group("Ident", "Identification", 34, ident, table={"references": True})

# --- Protection stages ------------------------------------------------------------------------------
stages = [
    ("IL1", "I>", "Overcurrent stage I>", "xIn", 0.05, 5.00, "1.20"),
    ("IL2", "I>>", "Overcurrent stage I>>", "xIn", 0.10, 20.00, "4.00"),
    ("IL3", "I>>>", "Overcurrent stage I>>>", "xIn", 0.10, 40.00, "10.00"),
    ("IE1", "Io>", "Earth-fault stage Io>", "xIn", 0.005, 8.000, "0.050"),
    ("IE2", "Io>>", "Earth-fault stage Io>>", "xIn", 0.01, 8.00, "0.50"),
    ("IE3", "Io>>>", "Earth-fault stage Io>>>", "xIn", 0.01, 8.00, "2.00"),
    ("ID1", "Idir>", "Directional overcurrent Idir>", "xIn", 0.10, 10.00, "1.50"),
    ("ED1", "Iodir>", "Directional earth fault Iodir>", "xIn", 0.005, 2.000, "0.020"),
    ("UO1", "U>", "Overvoltage stage U>", "xUn", 0.50, 1.60, "1.10"),
    ("UO2", "U>>", "Overvoltage stage U>>", "xUn", 0.50, 1.60, "1.20"),
    ("UU1", "U<", "Undervoltage stage U<", "xUn", 0.20, 1.20, "0.80"),
    ("UU2", "U<<", "Undervoltage stage U<<", "xUn", 0.20, 1.20, "0.60"),
    ("UE1", "Uo>", "Residual overvoltage Uo>", "xUn", 0.01, 0.80, "0.10"),
    ("FO1", "f>", "Overfrequency stage f>", "Hz", 40.00, 70.00, "51.50"),
    ("FU1", "f<", "Underfrequency stage f<", "Hz", 40.00, 70.00, "48.50"),
    ("DF1", "df/dt", "Rate of change of frequency", "Hz/s", 0.10, 10.00, "0.50"),
    ("NS1", "I2>", "Negative sequence stage I2>", "xIn", 0.05, 0.80, "0.20"),
    ("TH1", "T>", "Thermal overload T>", "xIn", 0.10, 2.40, "1.05"),
    ("ID2", "Idir>>", "Directional overcurrent Idir>>", "xIn", 0.10, 20.00, "5.00"),
    ("ED2", "Iodir>>", "Directional earth fault Iodir>>", "xIn", 0.01, 8.00, "0.40"),
    ("UO3", "U>>>", "Overvoltage stage U>>>", "xUn", 0.50, 1.60, "1.40"),
    ("UU3", "U<<<", "Undervoltage stage U<<<", "xUn", 0.20, 1.20, "0.30"),
    ("FO2", "f>>", "Overfrequency stage f>>", "Hz", 40.00, 70.00, "52.50"),
    ("FU2", "f<<", "Underfrequency stage f<<", "Hz", 40.00, 70.00, "47.50"),
    ("NS2", "I2>>", "Negative sequence stage I2>>", "xIn", 0.05, 2.00, "0.60"),
    ("BF1", "CBFP", "Breaker failure protection", "xIn", 0.05, 2.00, "0.20"),
    ("RP1", "P<", "Reverse power stage P<", "xPn", 0.01, 1.00, "0.05"),
    ("IR1", "Iinr>", "Inrush detection", "%", 10, 100, "20"),
]
prot_status = []
for code, label, title, unit, lo, hi, pickup in stages:
    s = code
    sg = lambda v: [v] * SETTING_GROUPS
    entries = [
        "9",
        choice(f"Enable_{s}", f"{title}: in use", ["Off", "On"], ["On"], "Enable"),
        setting(f"{s}Pickup", f"{title}: pick-up value", lo, hi, sg(pickup), unit, label),
        setting(f"{s}Delay", f"{title}: operate delay", "0.04", "300.00", sg("0.30"), "s", f"t{label}"),
        choice(f"{s}Curve", f"{title}: delay curve", CURVES, ["DT"] * SETTING_GROUPS, "Curve"),
        setting(f"{s}K", f"{title}: time multiplier", "0.025", "20.000", sg("0.500"), "", "k"),
        setting(f"{s}Reset", f"{title}: reset delay", "0.00", "60.00", sg("0.06"), "s", "tr"),
        setting(f"{s}MinDelay", f"{title}: shortest inverse delay", "0.00", "60.00", sg("0.05"), "s", "tmin"),
        setting(f"{s}Hyst", f"{title}: hysteresis", "0.5", "10.0", sg("3.0"), "%", "Hyst"),
        choice(f"{s}Block", f"{title}: blocking input", INPUTS, ["-"], "Block"),
        choice(f"{s}Trip", f"{title}: trips the breaker", ["No", "Yes"], ["Yes"], "Trip"),
        "1",
        measurement(f"{s}Status", f"{title}: state", "0", "", "Status", 3),
        measurement(f"{s}Starts", f"{title}: starts since reset", "12", "", "Starts", 64000),
        measurement(f"{s}Trips", f"{title}: trips since reset", "2", "", "Trips", 64000),
        text(f"{s}LastStart", f"{title}: last start", "2024-11-03 04:17:22.310", 24, access="R"),
        measurement(f"{s}FaultVal", f"{title}: value at the last trip", "0.00", unit, "Fault"),
        measurement(f"{s}ElapsedT", f"{title}: elapsed share of the delay", "0", "%", "Elapsed", 100),
        "14",
        measurement(f"{s}Log", f"{title}: fault values of the last eight trips", "0.00", unit, "Log", count=8),
        "255",
        command(f"{s}ClrCnt", f"{title}: clear the counters", label="Clear"),
    ]
    prot_status.append(f"{s}Status")
    group(f"Prot{s}", f"{title} ({label})", 34, entries, folder=2,
          table={"references": True, "rangeLineWidth": 40, "storage": {f"{s}Starts": "u16", f"{s}Trips": "u16"}})

# --- Measurements -------------------------------------------------------------------------------
phases = ["L1", "L2", "L3"]
meas_current = ["9"]
for p in phases:
    meas_current.append(measurement(f"I{p}", f"Phase current {p}", "182.4", "A", f"I{p}"))
meas_current += [
    measurement("Io", "Residual current", "0.41", "A", "Io"),
    measurement("I2", "Negative sequence current", "3.1", "A", "I2"),
    measurement("I1", "Positive sequence current", "181.7", "A", "I1"),
    "9",
]
for p in phases:
    meas_current.append(measurement(f"I{p}Max", f"Largest current {p} since reset", "611.0", "A", f"I{p}max"))
    meas_current.append(measurement(f"I{p}Dem", f"Demand current {p}", "170.2", "A", f"I{p}dem"))
meas_current += ["27", measurement("IHarm", "Harmonics of IL1 (2nd to 15th)", "0.3", "%", "THD", 100, count=14)]
group("MeasCurr", "Currents", 34, meas_current, folder=3, table={"valuesPerLine": 7})

meas_voltage = ["9"]
for p in ["L1", "L2", "L3", "12", "23", "31"]:
    meas_voltage.append(measurement(f"U{p}", f"Voltage U{p}", "11.02", "kV", f"U{p}"))
meas_voltage += [
    measurement("Uo", "Residual voltage", "0.08", "kV", "Uo"),
    measurement("U1", "Positive sequence voltage", "11.00", "kV", "U1"),
    measurement("U2", "Negative sequence voltage", "0.05", "kV", "U2"),
    measurement("Freq", "Frequency", "50.01", "Hz", "f", 70),
    measurement("PhiL1", "Angle of IL1 against UL1", "23.4", "°", "φ1", 360),
    measurement("PhiL2", "Angle of IL2 against UL2", "23.9", "°", "φ2", 360),
    measurement("PhiL3", "Angle of IL3 against UL3", "24.1", "°", "φ3", 360),
    "21",
    measurement("Phasors", "Phasors of the currents and voltages", "0", "", "Phasors", 360, count=12),
]
group("MeasVolt", "Voltages and frequency", 34, meas_voltage, folder=3)

meas_power = ["9"]
for q, u, d in [("P", "kW", "Active power"), ("Q", "kvar", "Reactive power"), ("S", "kVA", "Apparent power")]:
    meas_power.append(measurement(q, d, "3402", u, q, 1000000))
    for p in phases:
        meas_power.append(measurement(f"{q}{p}", f"{d} {p}", "1134", u, f"{q}{p}", 1000000))
meas_power += [
    measurement("PF", "Power factor", "0.92", "", "PF", 1),
    measurement("Cosphi", "cos φ", "0.93", "", "cosφ", 1),
    "9",
    measurement("EpExp", "Exported active energy", "1452.337", "MWh", "E+"),
    measurement("EpImp", "Imported active energy", "0.412", "MWh", "E-"),
    measurement("EqExp", "Exported reactive energy", "301.022", "Mvarh", "Eq+"),
    measurement("EqImp", "Imported reactive energy", "12.900", "Mvarh", "Eq-"),
    command("EnergyClr", "Clear the energy counters", access="R CoC", label="Clear"),
]
group("MeasPower", "Power and energy", 34, meas_power, folder=3)

temps = ["9"] + [measurement(f"Temp{i}", f"Temperature of sensor {i} (°C)", "41.5", "°C", f"T{i}", 250)
                 for i in range(1, 13)]
temps += ["9"] + [setting(f"TempAlarm{i}", f"Alarm limit of sensor {i}", "-50", "250", ["120"], "°C", f"T{i}>")
                  for i in range(1, 13)]
group("Temperatures", "Temperatures (RTD)", 34, temps, folder=3)

dem = ["9"]
for p in phases:
    dem.append(measurement(f"I{p}Min", f"Smallest current {p} since reset", "0.0", "A", f"I{p}min"))
    dem.append(measurement(f"U{p}Min", f"Smallest voltage {p} since reset", "10.81", "kV", f"U{p}min"))
    dem.append(measurement(f"U{p}Max", f"Largest voltage {p} since reset", "11.31", "kV", f"U{p}max"))
dem += [setting("DemandTime", "Demand interval", "1", "60", ["15"], "min", "tdem"),
        command("MinMaxClr", "Clear the minimum and maximum values", label="Clear")]
group("MinMax", "Minimum and maximum values", 34, dem, folder=3)

# --- Inputs, outputs, LEDs --------------------------------------------------------------------------
di = []
for i in range(1, 33):
    di += [text(f"DI{i}Name", f"Name of input DI{i}", f"Input {i}", 16, label=f"DI{i}"),
           setting(f"DI{i}Delay", f"Debounce delay of DI{i}", "0.00", "60.00", ["0.01"], "s", "t"),
           choice(f"DI{i}Pol", f"Polarity of DI{i}", ["NO", "NC"], ["NO"], "Polarity"),
           measurement(f"DI{i}State", f"State of DI{i}", "0", "", "State", 1)]
group("Inputs", "Digital inputs", 34, di, folder=4, table={"references": True})

ro = []
for i in range(1, 17):
    ro += [text(f"RO{i}Name", f"Name of output RO{i}", f"Output {i}", 16, label=f"RO{i}"),
           choice(f"RO{i}Latch", f"Latching of RO{i}", ["Off", "On"], ["Off"], "Latch"),
           setting(f"RO{i}Pulse", f"Pulse length of RO{i}", "0.00", "10.00", ["0.00"], "s", "Pulse"),
           measurement(f"RO{i}State", f"State of RO{i}", "0", "", "State", 1)]
ro += [command("ResetLatches", "Release the latched outputs", access="R OpC", label="Reset")]
group("Outputs", "Output relays", 34, ro, folder=4, table={"references": True})

leds = ["39"]
for i in range(1, 17):
    leds += [choice(f"LED{i}Color", f"Colour of LED {i}", ["Red", "Green", "Yellow"], ["Red"], f"LED{i}"),
             choice(f"LED{i}Latch", f"Latching of LED {i}", ["Off", "On"], ["On"], "Latch")]
group("ZC_8xxLEDs", "Front panel LEDs", 34, leds, folder=4)

vio = []
for i in range(1, 33):
    vio += [text(f"VI{i}Name", f"Name of virtual input VI{i}", f"Virtual input {i}", 16, label=f"VI{i}"),
            choice(f"VI{i}Mode", f"Mode of VI{i}", ["Pulse", "Toggle", "Level"], ["Pulse"], "Mode"),
            measurement(f"VI{i}State", f"State of VI{i}", "0", "", "State", 1)]
group("VirtualInputs", "Virtual inputs", 34, vio, folder=4, table={"references": True})

goose = []
for i in range(1, 33):
    goose += [text(f"GI{i}Ref", f"Reference of GOOSE input {i}", "-", 40, label=f"GI{i}"),
              choice(f"GI{i}Default", f"Value of GOOSE input {i} without messages", ["Off", "On", "Last"], ["Last"],
                     "Default"),
              measurement(f"GI{i}State", f"State of GOOSE input {i}", "0", "", "State", 3)]
group("GooseInputs", "GOOSE inputs", 34, goose, folder=6, table={"references": True})

alarms = []
for i in range(1, 41):
    alarms += [text(f"Alarm{i}Text", f"Text of alarm {i}", f"Alarm {i}", 24, label=f"A{i}"),
               choice(f"Alarm{i}Src", f"Source of alarm {i}", INPUTS, ["-"], "Source"),
               measurement(f"Alarm{i}State", f"State of alarm {i}", "0", "", "State", 1)]
group("Alarms", "Alarm annunciator", 34, alarms, folder=4, table={"references": True})

aout = []
for i in range(1, 5):
    aout += [choice(f"AO{i}Src", f"Quantity of analogue output {i}", ["-", "IL1", "IL2", "IL3", "UL1", "P", "Q", "f"],
                    ["-"], f"AO{i}"),
             setting(f"AO{i}Min", f"Quantity at the lowest current of output {i}", "-100000", "100000", ["0"], "",
                     "Min"),
             setting(f"AO{i}Max", f"Quantity at the highest current of output {i}", "-100000", "100000", ["1000"],
                     "", "Max"),
             choice(f"AO{i}Range", f"Current range of output {i}", ["0-20mA", "4-20mA", "0-10mA"], ["4-20mA"],
                    "Range"),
             measurement(f"AO{i}Out", f"Current of output {i}", "4.00", "mA", "Out", 20),
             command(f"AO{i}Test", f"Test output {i}", access="R CoC", label="Test")]
group("AnalogOutputs", "Analogue outputs", 34, aout, folder=4)

progstages = []
for i in range(1, 9):
    progstages += ["9",
                   choice(f"Enable_PS{i}", f"Programmable stage {i}: in use", ["Off", "On"], ["Off"], "Enable"),
                   choice(f"PS{i}Input", f"Programmable stage {i}: quantity",
                          ["IL1", "IL2", "IL3", "Io", "UL1", "UL2", "UL3", "Uo", "f", "P", "Q"], ["IL1"], "Input"),
                   choice(f"PS{i}Cmp", f"Programmable stage {i}: comparison", ["Over", "Under"], ["Over"], "Mode"),
                   setting(f"PS{i}Pickup", f"Programmable stage {i}: pick-up", "-100000", "100000",
                           ["0"] * SETTING_GROUPS, "", "Pick-up"),
                   setting(f"PS{i}Delay", f"Programmable stage {i}: delay", "0.00", "300.00",
                           ["1.00"] * SETTING_GROUPS, "s", "t"),
                   setting(f"PS{i}Hyst", f"Programmable stage {i}: hysteresis", "0.1", "20.0", ["3.0"], "%", "Hyst"),
                   measurement(f"PS{i}Status", f"Programmable stage {i}: state", "0", "", "Status", 3),
                   measurement(f"PS{i}Trips", f"Programmable stage {i}: trips", "0", "", "Trips", 64000),
                   command(f"PS{i}ClrCnt", f"Programmable stage {i}: clear the counter", label="Clear")]
group("ProgStages", "Programmable stages", 34, progstages, folder=2, table={"references": True})

timers = []
for i in range(1, 17):
    timers += [text(f"Timer{i}On", f"Switch-on time of timer {i}", "00:00", 8, label=f"T{i} on"),
               text(f"Timer{i}Off", f"Switch-off time of timer {i}", "00:00", 8, label=f"T{i} off"),
               choice(f"Timer{i}Days", f"Days of timer {i}", ["-", "Mon-Fri", "Sat-Sun", "Every day"], ["-"], "Days")]
group("Timers", "Timers", 34, timers, folder=7, table={"references": True})

evmasks = ["9"] + [choice(f"EvMask{code}", f"Events of {title}", ["None", "Starts", "Trips", "Starts and trips"],
                          ["Starts and trips"], label) for code, label, title, *_ in stages]
group("EventMasks", "Event masks", 34, evmasks, folder=5)

# --- Setting groups ---------------------------------------------------------------------------------
sgrp = [
    choice("Enable_SG", "Setting groups in use", ["Off", "On"], ["On"], "Enable"),
    choice("SGrpDI_SG", "Input that selects the setting group", INPUTS, ["-"], "DI"),
    choice("SGrpAct_SG", "Active setting group", ["SG1", "SG2", "SG3", "SG4"], ["SG1"], "Active"),
    setting("Delay_SGchg", "Delay of a setting group change", "0.0", "10.0", ["0.5"], "s", "t"),
    measurement("Stat2_SGused", "Setting group in use", "1", "", "Used", 4),
    choice("ActiveSG", "Setting group shown", ["SG1", "SG2", "SG3", "SG4"], ["SG1"], "Shown"),
]
group("SettingGroups", "Setting groups", 0, sgrp, folder=1)

# --- Recorder ---------------------------------------------------------------------------------------
rec = [
    "24",
    text("RecInfo", "Information of the stored records", "3 records", 64, access="R"),
    text("RecData", "Data of the record being read", "-", 64, access="R"),
    command("RecClrOldest", "Clear the oldest record", access="R CoC"),
    command("RecClrAll", "Clear all records", access="R CoC"),
    text("RecList", "Stored records", "2024-11-03 04:17:22", 64, access="R"),
    "255",
    command("RecManualTrig", "Start a recording now", access="R OpC", label="Trigger"),
    setting("RecLength", "Length of a record", "0.1", "60.0", ["2.0"], "s", "Length"),
    setting("RecPreTrig", "Part of the record before the trigger", "0", "100", ["20"], "%", "Pre-trigger"),
    choice("RecRate", "Sample rate", ["32/c", "16/c", "8/c", "1/10ms", "1/20ms", "1/200ms", "1/1s"], ["32/c"],
           "Rate"),
    choice("RecMode", "Recording mode", ["Saturated", "Overflow"], ["Overflow"], "Mode"),
    choice("RecAutoGet", "Records read automatically", ["Off", "On"], ["Off"], "Auto read"),
    "48",
    text("PlayerCfg", "Signal player", "-", 32, access="R"),
    "255",
]
for i in range(1, 13):
    rec.append(choice(f"RecCh{i}", f"Channel {i} of the recorder",
                      ["-", "IL1", "IL2", "IL3", "Io", "UL1", "UL2", "UL3", "Uo", "f"], ["-"], f"Ch{i}"))
group("Recorder", "Disturbance recorder", 34, rec, folder=5)

# --- Communication ----------------------------------------------------------------------------------
comm = ["9",
        choice("Protocol", "Protocol of the remote port", ["None", "SPA-bus", "ModBusSlv", "IEC-103", "DNP3"],
               ["SPA-bus"], "Protocol"),
        setting("SpaAddr", "SPA-bus address", "1", "899", ["12"], "", "Address"),
        choice("SpaRate", "SPA-bus bit rate", ["1200", "2400", "4800", "9600", "19200"], ["9600"], "Rate"),
        setting("MbAddr", "Modbus address", "1", "247", ["1"], "", "Address"),
        choice("MbParity", "Modbus parity", ["None", "Even", "Odd"], ["Even"], "Parity"),
        setting("Iec103Addr", "IEC 60870-5-103 link address", "0", "254", ["1"], "", "Address"),
        setting("Iec103Cycle", "Measurement interval", "100", "60000", ["2000"], "ms", "Interval"),
        "9",
        choice("TcpProtocol", "Protocol of the station bus", ["None", "ModBusTCPs", "IEC-61850", "DNP3 TCP"],
               ["IEC-61850"], "TCP protocol"),
        setting("TcpPort", "TCP port of the station bus", "1", "65535", ["102"], "", "Port"),
        text("IedName", "IED name", "E07FPR1", 16, label="IED name"),
        choice("GooseOn", "GOOSE in use", ["Off", "On"], ["On"], "GOOSE"),
        setting("GooseAppId", "GOOSE application id", "0", "16383", ["4097"], "", "APPID"),
        "9",
        choice("LocalPortBitRate", "Bit rate of the front port", ["9600", "38400", "115200"], ["38400"], "Front"),
        setting("DisconnectMin", "Idle time before the front port logs out", "0", "120", ["15"], "min", "Idle"),
        ]
for i in range(1, 9):
    comm.append(measurement(f"CommCnt{i}", f"Messages on channel {i}", "104", "", f"Ch{i}", 4200000000))
    comm.append(measurement(f"CommErr{i}", f"Errors on channel {i}", "0", "", f"Err{i}", 4200000000))
group("Communication", "Communication", 34, comm, folder=6,
      table={"storage": {f"CommCnt{i}": "u32" for i in range(1, 9)} | {f"CommErr{i}": "u32" for i in range(1, 9)}})

sync = ["9",
        choice("SyncSource", "Clock synchronisation source", ["None", "SNTP", "IRIG-B", "DI", "SPA"], ["SNTP"],
               "Source"),
        text("SntpServer1", "First SNTP server", "192.168.10.2", 16, label="Server 1"),
        text("SntpServer2", "Second SNTP server", "192.168.10.3", 16, label="Server 2"),
        setting("SntpPoll", "Interval of the time requests", "1", "3600", ["64"], "s", "Poll"),
        setting("TimeZone", "Offset from UTC", "-12.0", "14.0", ["2.0"], "h", "UTC+"),
        choice("Dst", "Daylight saving time", ["Off", "EU", "US"], ["EU"], "DST"),
        measurement("SyncState", "State of the synchronisation", "1", "", "State", 3),
        measurement("SyncError", "Last time error", "0.3", "ms", "Error", 10000)]
group("Clock", "Clock and synchronisation", 34, sync, folder=6)

diag = ["9"]
for i, what in enumerate(["Supply voltage", "Board temperature", "CPU load", "Free memory", "Flash wear",
                          "Watchdog resets", "Analogue board", "Input board", "Output board", "Display",
                          "Battery", "Settings checksum"], 1):
    diag.append(measurement(f"Diag{i}", what, str(10 * i), "", what.split()[0], 100000))
diag += ["9"] + [text(f"DiagMsg{i}", f"Self-supervision message {i}", "OK", 40, access="R") for i in range(1, 11)]
group("Diagnostics", "Self-supervision", 34, diag, folder=6)

faults = ["14"]
for what, unit in [("Time", ""), ("Type", ""), ("IL1", "A"), ("IL2", "A"), ("IL3", "A"), ("Io", "A"),
                   ("UL1", "kV"), ("UL2", "kV"), ("UL3", "kV"), ("Uo", "kV"), ("Freq", "Hz"), ("Stage", "")]:
    faults.append(measurement(f"Flt{what}", f"Fault log: {what}", "0", unit, what, 100000, count=10))
faults += ["255", command("FltClear", "Clear the fault log", access="R OpC", label="Clear")]
group("FaultLog", "Fault log", 34, faults, folder=5)

# --- Plain groups, described item by item -------------------------------------------------------------
control = ["9"]
for obj in ["CB1", "DC1", "DC2", "ES1"]:
    control += [
        choice(f"{obj}Ctrl", f"Control of {obj}", ["Open", "Close"], ["Open"], obj, access="R OpW"),
        choice(f"{obj}Mode", f"Control mode of {obj}", ["Local", "Remote", "Both"], ["Remote"], "Mode"),
        setting(f"{obj}PulseT", f"Control pulse of {obj}", "0.02", "5.00", ["0.20"], "s", "Pulse"),
        measurement(f"{obj}Pos", f"Position of {obj}", "1", "", "Position", 3),
        choice(f"{obj}OpenDI", f"Open position input of {obj}", INPUTS, [f"DI{2 * len(control) % 16 + 1}"], "Open"),
        choice(f"{obj}CloseDI", f"Close position input of {obj}", INPUTS, ["-"], "Closed"),
    ]
# The reset command applies only while auto-reclosing is on.
control += ["13", "ArOn", "1", "ResetLatches", "255"]
group("Control", "Objects and control", 0, control, folder=1)

wear = ["9",
        setting("CbOpCurr", "Rated operating current", "50", "5000", ["1250"], "A", "Ir"),
        setting("CbOpCount", "Operations at the rated current", "100", "100000", ["10000"], "", "n(Ir)"),
        setting("CbBrkCurr", "Rated breaking current", "1", "100", ["25.0"], "kA", "Ib"),
        setting("CbBrkCount", "Operations at the breaking current", "1", "1000", ["50"], "", "n(Ib)"),
        setting("CbAlarm1", "First wear alarm", "0", "100000", ["1000"], "", "Alarm 1"),
        setting("CbAlarm2", "Second wear alarm", "0", "100000", ["100"], "", "Alarm 2"),
        measurement("CbLeftL1", "Operations left in L1", "9412", "", "Left L1", 100000),
        measurement("CbLeftL2", "Operations left in L2", "9388", "", "Left L2", 100000),
        measurement("CbLeftL3", "Operations left in L3", "9401", "", "Left L3", 100000),
        command("CbWearClr", "Reset the wear counters", access="R CoC", label="Reset")]
group("CbWear", "Breaker wear", 0, wear, folder=1)

ar = ["9",
      choice("ArOn", "Auto-reclosing in use", ["Off", "On"], ["On"], "AR"),
      setting("ArShots", "Number of shots", "1", "5", ["2"], "", "Shots"),
      setting("ArDead", "Dead times of the shots", "0.1", "300.0", ["0.5", "15.0", "60.0", "60.0", "60.0"], "s",
              "Dead time"),
      setting("ArReclaim", "Reclaim time", "1", "300", ["10"], "s", "Reclaim"),
      setting("ArDiscrim", "Discrimination time", "0.0", "300.0", ["0.0"], "s", "Discrimination"),
      choice("ArBlock", "Blocking input", INPUTS, ["-"], "Block"),
      measurement("ArCount", "Reclosings since reset", "14", "", "Count", 64000),
      measurement("ArFailed", "Failed reclosings", "1", "", "Failed", 64000),
      command("ArClr", "Clear the reclosing counters", label="Clear")]
group("Autoreclose", "Auto-reclosing", 0, ar, folder=2)

# The output matrix's active-signal list follows marker 40, the blocked stages beside it (both
# come with the matrix below).
status = ["9"] + prot_status + ["9", "ArCount", "CB1Pos", "DC1Pos", "SyncState", "40", "ActiveSignals",
                                 "BlockStages"]
group("ZC_ProtStatus", "Protection status", 0, status, folder=2)

scaling = ["9",
           setting("CTprimary", "Rated primary current of the CTs", "1", "50000", ["600"], "A", "CT primary"),
           choice("CTsecondary", "Rated secondary current of the CTs", ["1", "5"], ["1"], "CT secondary"),
           setting("CToPrimary", "Rated primary of the residual CT", "1", "50000", ["100"], "A", "CTo primary"),
           setting("VTprimary", "Rated primary voltage of the VTs", "0.1", "500.0", ["11.0"], "kV", "VT primary"),
           setting("VTsecondary", "Rated secondary voltage of the VTs", "50", "250", ["100"], "V", "VT secondary"),
           choice("VTmode", "Connection of the VTs", ["3LN", "3LL", "2LL+Uo", "1LL"], ["3LN"], "VT mode"),
           setting("Imot", "Rated motor current", "1", "5000", ["420"], "A", "Imot"),
           choice("ApplOption", "Application", ["Feeder", "Motor", "Transformer"], ["Feeder"], "Application"),
           text("BStagesIdList", "Stages of the blocking scheme", "IL1 IL2 IE1", 32, label="Blocking stages")]
group("ZC_Scaling", "Scaling", 0, scaling, folder=1)

interlock = ["9"]
for i in range(1, 9):
    interlock += [choice(f"Ilock{i}Obj", f"Object of interlock {i}", ["-", "CB1", "DC1", "DC2", "ES1"], ["-"],
                         f"Object {i}"),
                  choice(f"Ilock{i}Cond", f"Condition of interlock {i}", ["None", "Open", "Closed"], ["None"],
                         "Condition")]
group("Interlocks", "Interlocking", 0, interlock, folder=1)

# --- Special groups -----------------------------------------------------------------------------------
# The output matrix and the programmable logic are shaped as on the matrix bay relay (make-logic.py
# builds both, its rows of 10 elements): the menu groups of types 4, 5 and 16 each name the group
# "OutputMatrix" in their info, which holds item 0, the masks, the output list, the column list and
# the connection rows; the logic group holds the program, its status and the items it links.
here = os.path.dirname(os.path.abspath(__file__))
bay = runpy.run_path(os.path.join(here, "make-logic.py"), run_name="make_logic")["build"](10)
BAY_IDENTITY = {"DeviceName", "DeviceType", "SerNo", "pwd", "LCDButtons"}
for entry in bay["items"]:
    # The station names every logic info and has no gate status until asked: no text is empty.
    if entry["name"].startswith("LogInfo") and entry["values"] == [""]:
        entry["values"] = ["Info " + entry["name"][len("LogInfo"):]]
    if entry["name"] == "LogicStatus":
        entry["values"] = ["-"]
    if entry["name"] not in BAY_IDENTITY:
        assert entry["name"] not in by_name, entry["name"]
        items.append(entry)
        by_name[entry["name"]] = entry
bay_groups = {g["name"]: g for g in bay["groups"]}
for name in ("Matrix", "OutputMatrix", "MatrixBits", "MatrixSixteen"):
    g = dict(bay_groups[name])
    if g.get("menu", True):
        g["folder"] = 4
    groups.append(g)

# The event log group finds its count item and its event text item by their places, 1 and 2.
events = ["6", measurement("EvCount", "New events", "0", "", "New events", 65535),
          text("EvText", "Event buffer", "-", 200, access="R")]
events += [measurement(f"EvCount{i}", f"Events of class {i}", "0", "", f"Class {i}", 65535) for i in range(1, 4)]
events += [command("EvClear", "Clear the events", "R OpC")]
group("Events", "Event log", 6, events, folder=5)

# The IEC-103 mapping, the arc units and the P-Q diagram of make-bay-iec103-arc.py, with the
# command items that take their lines. Each group's marker takes the place of its version item.
special = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-bay-iec103-arc.py"),
                         run_name="make_special_groups")


def special_group(made, marker):
    entries = [marker]
    for entry in made[1:]:
        # Here the mapping and the units start at line 0: a describe cannot carry an empty first
        # element, and the whole model is read from the describes.
        values = entry["values"][1:] if entry["values"][:1] == [""] else entry["values"]
        entries.append(item(entry["name"], entry["description"], entry["access"], entry["range"], values,
                            entry.get("unit", ""), entry.get("label", ""), length=len(values)))
    return entries


group("PqDiagram", "P-Q diagram", 10, special_group(special["pq_items"](), "10"), folder=2)

group("ControlFrame", "Control frame", 19, control, folder=1, info=["19", "Control"])

logic = dict(bay_groups["Logic"])
logic["title"] = "Programmable logic"
logic["folder"] = 7
# The bare menu names no types: the info tells it, and the line after code 26 (the version) is
# passed over, so that the program is item 1 after the marker.
assert logic["items"][0] == "LogicVersion"
logic["items"] = ["26"] + logic["items"][1:]
logic["info"] = ["26", "LogicVersion"] + logic["items"][1:]
groups.append(logic)

# The mimic of make-mimic.py: a layout of every kind. The group's marker takes the place of its
# version item, so that the layout is item 1.
mimic = ["28"]
for entry in runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-mimic.py"),
                            run_name="make_mimic")["mimic_items"]()[1:]:
    mimic.append(item(entry["name"], entry["description"], entry["access"], entry["range"], entry["values"],
                      length=entry.get("length")))
group("Mimic", "Mimic display", 28, mimic, folder=7)

group("Iec103Map", "IEC 60870-5-103 mapping", 31, special_group(special["iec103_items"](), "31"), folder=6)
group("ArcUnits", "Arc protection units", 53, special_group(special["arc_items"](), "53"), folder=2)

sums = ["9", measurement("OpHours", "Operating hours", "16544", "h", "Hours", 4200000000),
        measurement("PowerUps", "Power-ups", "23", "", "Power-ups", 64000),
        measurement("SettChanges", "Setting changes", "311", "", "Changes", 64000)]
group("Counters", "Counters", 9, sums, folder=6)

# --- Check and write ----------------------------------------------------------------------------------
for g in groups:
    for e in g["items"]:
        assert e.isdigit() or e in by_name, (g["name"], e)
marker_free = [e for g in groups if g.get("menu", True) for e in g["items"] if not e.isdigit()]
assert len([g for g in groups if g.get("menu", True)]) >= 40, len(groups)
assert len(items) >= 1500, len(items)

device = {
    "comment": ("A large substation relay for whole-model reads and benchmarks, written by "
                "make-station-large.py: %d menu groups and %d items, item-table and plain groups, "
                "groups of every special type, identification, several languages; the bare menu command gives names and titles only. Passwords: 8531 user, "
                "1111 operator, 2222 configurator." % (len([g for g in groups if g.get("menu", True)]), len(items))),
    "identity": ["ZOLT 8XS Substation protection relay", "Firmware V2.3.4 2024-09-12"],
    "line": {"bitRate": 38400, "framing": "8N1"},
    "menu": {"plain": "names"},
    "prompt": "plain",
    "passwords": {"8531": 0, "1111": 1, "2222": 2},
    "items": items,
    "groups": groups,
    # The command items of the IEC-103 mapping and the arc units, here taking every line: the
    # end-to-end road writes all settings to this relay.
    "lineCommands": [{k: v for k, v in c.items() if k != "refuse"} for c in special["line_commands"]()],
    # The queue behind the event log group, with a generator that logs a new event every 2 s.
    "events": {
        "countItem": "EvCount",
        "textItem": "EvText",
        "lines": ["2026-03-01 09:58:00.5 12 Trip L1", "2026-03-01 09:59:30.25 AR-105 Reclose shot 1"],
        "codes": {"12": {"description": "Overcurrent trip"}, "105": {"label": "AR shot"},
                  "20": {"description": "Start of stage I>"}},
        "generator": {"everyMs": 2000, "code": "20", "text": "Start L2"},
    },
}
with open(os.path.join(here, "station-large.json"), "w", encoding="utf-8") as out:
    json.dump(device, out, ensure_ascii=False, indent=1)
    out.write("\n")
print(f"{len(groups)} groups, {len(items)} items, {len(marker_free)} item places in the menu")
