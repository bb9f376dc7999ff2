#pragma once
// Small relays for the simulator's tests, written in the fixture format.

#include "RelayOnLine.h"

#include <string>

// The device of a fixture text; a test failure (and an empty device) when the text is no valid
// fixture.
inline sim::CSimDevice TestDevice(const char* json)
{
    return RelayDevice(QByteArray(json)).value_or(sim::CSimDevice{});
}

// A relay with one identity line and a few items of every kind; 38400 bit/s, the plain prompt.
inline constexpr const char* kSmallRelay = R"({
  "identity": ["ZOLT 812"],
  "maxCommandLength": 20,
  "items": [
    {"name": "DeviceName", "description": "Name of the relay", "label": "Device name",
     "access": "R CoW", "range": "STRING", "length": 20, "values": ["Feeder"]},
    {"name": "SerNo", "access": "R", "range": "STRING", "length": 16, "values": ["4711"]},
    {"name": "Iset", "unit": "xIn", "access": "R OpW", "range": "RANGE 0.05 40.00",
     "values": ["1.20", "4.00", "10.00"]},
    {"name": "Mode", "description": "Operating mode", "label": "Mode", "access": "R OpW",
     "range": "ENUM Off On Test", "values": ["On"]},
    {"name": "Reset", "description": "Reset latches", "access": "R C", "range": "", "values": ["-"]},
    {"name": "Note", "access": "R W", "values": ["x"]}
  ]
})";

// The same relay with another prompt form ("checksum" or "unverified").
inline std::string SmallRelayWithPrompt(const std::string& prompt)
{
    std::string json = kSmallRelay;
    json.insert(json.find('{') + 1, "\n  \"prompt\": \"" + prompt + "\",");
    return json;
}
