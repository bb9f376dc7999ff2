#pragma once
// The "recorder" of a device fixture (see DeviceFixture.h), read after the relay's items:
//
//   "recorder": {"items": ["DrInfo", "DrData", "DrClrOld", "DrClrAll", "DrList"],   the five
//                                          items after marker 24: info, data, clear oldest,
//                                          clear all, record list (items of the relay)
//                "records": [{"title": "Trip", "rateHz": 1600, "samples": 400,      oldest first
//                             "preTrigger": 100, "trigTime": "2020-12-15 12:34:56.789",
//                             "analog": [{"name": "IL1", "unit": "A", "kind": 0,    kind 1:
//                                         "a": 1.5, "exponent": -10, "decimals": 2,  reciprocal
//                                         "amplitude": 20000, "cycles": 8, "phaseDeg": 0,
//                                         "bias": 0, "count": 1}],                   "count" n:
//                                                                                    n channels
//                                                                                    name1..n
//                             "status": [{"name": "Inputs", "mask": 5, "normal": 4,
//                                         "labels": ["DI1", "DI3"]}]}]}             no "labels":
//                                                                                    no "LAB: "
// Every key but "items" may be left out.
//
// The "player" of a device fixture, its signal player:
//
//   "player": {"channels": [{"prefix": 1, "address": 4096, "name": "IL1",    prefix 2: memory 2;
//                            "shift": 0, "coarseExponent": 2, "kind": 0,     address: slot 0's
//                            "a": 1.5, "exponent": -10, "b": 0,              buffer
//                            "decimals": 2, "unit": "A"}],
//              "reply": "channels" | "refuse" | "none" | "twenty",          the allocate answer
//              "slotStride": 65536, "maxSamples": 32768,                    slot s's buffers lie
//                                                                           s x slotStride above
//              "calibrationLevel": "CALIBRATION"}                           the level "mem" needs

#include <QJsonValue>

#include <optional>
#include <string>

namespace sim {

class CSimDevice;

// Sets the device's recorder; the problem, when the value is no valid recorder.
std::optional<std::string> ReadRecorderFixture(const QJsonValue& recorder, CSimDevice& device);
std::optional<std::string> ReadPlayerFixture(const QJsonValue& player, CSimDevice& device);

} // namespace sim
