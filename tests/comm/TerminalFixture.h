/*
 * Describes one relay as a fixed JSON text and starts a simulator from it on the COM port that the
 * base fixture's port then opens. SetUp only sets the timeouts; a test calls StartRelay itself, so
 * it can pass its own front ends before the port is opened.
 */
#pragma once
// A relay simulator on a pseudo-terminal named COM5 with the items the terminal reads, and the
// device port open to it.

#include "PortTestSupport.h"

#include "RelayOnLine.h"
#include "Simulator.h"

#include <memory>
#include <vector>

// The line section asks for silence on a mismatch, so a port not set to 38400 8N1 should expect no
// answer rather than an error. Iset is the one item with several values.
inline constexpr const char* kTerminalRelay = R"({
  "identity": ["ZOLT 812 Feeder protection relay"],
  "line": {"bitRate": 38400, "framing": "8N1", "onMismatch": "silence"},
  "passwordItems": ["pwd"],
  "levelItem": "AccessLevel",
  "passwords": {"2222": 2},
  "restartMs": 500,
  "items": [
    {"name": "DeviceType", "access": "R", "range": "STRING", "length": 20, "values": ["ZOLT 812"]},
    {"name": "DeviceName", "access": "R CoW", "range": "STRING", "length": 20, "values": ["Feeder J03"]},
    {"name": "AccessLevel", "access": "R", "range": "ENUM USER OPERATOR CONFIGURATOR CALIBRATION", "values": ["USER"]},
    {"name": "MainLocation", "access": "R", "range": "STRING", "length": 32, "values": ["North"]},
    {"name": "SubLocation", "access": "R", "range": "STRING", "length": 32, "values": ["Bay 7"]},
    {"name": "SerNo", "access": "R", "range": "STRING", "length": 16, "values": ["812-004711"]},
    {"name": "PrgVersion", "access": "R", "range": "STRING", "length": 16, "values": ["V6.2.1"]},
    {"name": "Protocol", "access": "R", "range": "ENUM None SPA IEC103", "values": ["SPA"]},
    {"name": "IP", "access": "R", "range": "STRING", "length": 16, "values": ["10.0.0.7"]},
    {"name": "Iset", "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20", "4.00", "10.00"]}
  ]
})";


class TerminalFixture : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        SetTimeouts(3000, 3000, 10000);
    }

    // The relay on COM5 (instead of the test's own line) and the port open to it.
    void StartRelay(std::vector<sim::FrontEndFactory> frontEnds = {})
    {
        // The simulator has to be on the line before OpenPort is tried; without one the function
        // returns here.
        relay = StartRelayOnCom(QByteArray(kTerminalRelay), kComNumber, FrontEnds(std::move(frontEnds)));
        ASSERT_NE(relay, nullptr);
        ASSERT_TRUE(OpenPort());
    }

    // Members are destroyed in reverse order, so the simulator ends while this clock speed still
    // applies.
    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
};
