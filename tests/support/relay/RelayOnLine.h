#pragma once
// A simulated relay for a test: made from a fixture text or from a shipped fixture of
// sim/devices, and served on a pseudo-terminal that the program reaches as a "COM" port, or on a
// free port of 127.0.0.1. A fixture that does not parse, or a line that cannot be had, fails the
// test and gives no relay.

#include "Simulator.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The "COM" number that a test's relay is reached on unless the test needs another.
inline constexpr int kRelayComNumber = 7;

// The text of a shipped fixture, sim/devices/`name`; empty (and a failure) when it cannot be read.
QByteArray ShippedFixtureText(const std::string& name);

// The text of a test's own fixture, tests/data/`path`; empty (and a failure) when it cannot be read.
QByteArray TestFixtureText(const std::string& path);

// The items `names` of a shipped fixture as it describes them, as JSON objects joined by commas,
// for a test's own fixture text that shares them (a failure for a name it does not have).
std::string ShippedItems(const std::string& fixture, const std::vector<std::string>& names);

// The relay a fixture text, or a shipped fixture, describes.
std::optional<sim::CSimDevice> RelayDevice(const QByteArray& json);
std::optional<sim::CSimDevice> ShippedRelayDevice(const std::string& name);

// Changes to a relay before it serves: its commands, its front ends.
using RelayPreparation = std::function<void(sim::CSimulator&)>;
// The preparation that changes the relay's commands through `commands` (none: no change).
RelayPreparation WithCommands(std::function<void(sim::CCommandTable&)> commands);
// The preparation that puts `frontEnds` between the line and the relay, the first outermost.
RelayPreparation FrontEnds(std::vector<sim::FrontEndFactory> frontEnds);

// Serves `relay` on a new pseudo-terminal as well and names it "COM"`comNumber`; false (and a
// failure) when no pseudo-terminal can be made.
bool ServeOnCom(sim::CSimulator& relay, int comNumber = kRelayComNumber);

// A relay of `device` on a pseudo-terminal reached as "COM"`comNumber`.
std::unique_ptr<sim::CSimulator> StartRelayOnCom(sim::CSimDevice device, int comNumber = kRelayComNumber,
                                                 const RelayPreparation& prepare = {});
std::unique_ptr<sim::CSimulator> StartRelayOnCom(const QByteArray& json, int comNumber = kRelayComNumber,
                                                 const RelayPreparation& prepare = {});

// A relay of `device` on a free port of 127.0.0.1 (its TcpPort()).
std::unique_ptr<sim::CSimulator> StartRelayOnTcp(sim::CSimDevice device, const RelayPreparation& prepare = {});
std::unique_ptr<sim::CSimulator> StartRelayOnTcp(const QByteArray& json, const RelayPreparation& prepare = {});
