/*
 * Builds a relay description as JSON from a RelayState, starts the simulator on it and a Modbus
 * server on top of that simulator, then hands both TCP ports to the tester. A test calls
 * StartRelay, runs the tester and reads the outcome back through Value, Counters and Sent, all of
 * which need a started relay. SetUp makes TesterHost the current host, so the tester's question is
 * answered in code.
 */
#pragma once
// A relay simulator on 127.0.0.1 with its Modbus/TCP server, the counters and protocol items the
// TCP/IP connection tester reads and changes, and the tester's settings pointing at it.

#include "FreshAccessState.h"
#include "PortTestSupport.h"

#include "RelayOnLine.h"
#include "device/ModbusServer.h"
#include "Simulator.h"

#include "comm/AccessState.h"
#include "comm/TcpTester.h"
#include "platform/ListenSocket.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RelayState {
    const char* protocol = "SPA";
    const char* tcpProtocol = "None";
    // When false, the three TcpPort counters are left out of the relay altogether, so Value gives
    // "(none)" for them rather than a number.
    bool tcpCounters = true;
};

inline std::string TesterRelay(const RelayState& state)
{
    std::string items = R"({"name": "DeviceType", "values": ["ZOLT 812"]},
        {"name": "SerNo", "values": ["812-004711"]},
        {"name": "PrgVersion", "values": ["V6.2.1"]},
        {"name": "NetRoot", "values": ["Net"]},
        {"name": "MenuRoot", "values": ["Main"]},
        {"name": "AccessLevel", "range": "ENUM USER OPERATOR CONFIGURATOR", "values": ["USER"]},
        {"name": "ModBusTargetAddr", "access": "R W", "values": ["247"]},
        {"name": "PrtclMsgCntr", "access": "R W", "values": ["17"]},
        {"name": "PrtclErrorCntr", "access": "R W", "values": ["3"]},
        {"name": "PrtclTimeoutCntr", "access": "R W", "values": ["2"]},
        {"name": "Protocol", "access": "R W", "values": [")" + std::string(state.protocol) + R"("]},
        {"name": "TcpProtocol", "access": "R W", "values": [")" + std::string(state.tcpProtocol) + R"("]})";
    // Begins with a comma because the list before it ends without one. The start values are
    // nonzero, so a later 0 shows that a counter was cleared.
    if (state.tcpCounters)
        items += R"(, {"name": "TcpPortMsgCntr", "access": "R W", "values": ["9"]},
            {"name": "TcpPortErrorCntr", "access": "R W", "values": ["1"]},
            {"name": "TcpPortTimeoutCntr", "access": "R W", "values": ["1"]})";
    return R"({"identity": ["ZOLT 812"], "passwords": {"8531": 0, "4": 2}, "items": [)" + items + "]}";
}

inline const char* const kTesterCounters[] = {"PrtclMsgCntr",   "PrtclErrorCntr",   "PrtclTimeoutCntr",
                                              "TcpPortMsgCntr", "TcpPortErrorCntr", "TcpPortTimeoutCntr"};

// Answers the tester's question with `answer`, recording each box asked and doing `whileAsked`
// while it is up.
class TesterHost : public FakeHost {
public:
    int AskQuestion(const MessageBoxContent& content) override
    {
        asked.push_back(content);
        // The answer is read after the callback returns, so the callback may still change it.
        if (whileAsked)
            whileAsked();
        return answer;
    }

    int answer = kResultYes;
    std::function<void()> whileAsked;
    std::vector<MessageBoxContent> asked;
};

class TcpTesterFixture : public PortTest {
protected:
    FreshAccessState freshState;

    void SetUp() override
    {
        PortTest::SetUp();
        IHost::SetCurrent(&testerHost);
        profile->WriteString("Settings", "TcpTesterAddress", "127.0.0.1");
        profile->WriteString("Settings", "TcpTesterPassword", "4");
        tester.SetTimeouts(20000, 3000, 8000);
    }
    void TearDown() override
    {
        // The Modbus server was built on *relay, so it has to go before the simulator.
        modbus.reset();
        relay.reset();
        PortTest::TearDown();
    }

    void StartRelay(const RelayState& state = {}, bool withModbus = true)
    {
        relay = StartRelayOnTcp(QByteArray::fromStdString(TesterRelay(state)));
        ASSERT_NE(relay, nullptr);
        // Created even when it is not started, so that a test can still check Requests() against
        // 0.
        modbus = std::make_unique<sim::CModbusServer>(*relay);
        if (withModbus) {
            ASSERT_TRUE(modbus->Start(0));
        }
        tester.SetTcpPorts(relay->TcpPort(), withModbus ? modbus->Port() : UnusedPort());
    }
    // Call this before a second StartRelay in one test: assigning the new relay would otherwise
    // destroy the old simulator while the old Modbus server still exists.
    void StopRelay()
    {
        modbus.reset();
        relay.reset();
    }

    // Port 0 lets the system choose a free port. The listener ends with this function, so the
    // number returned has no listener of ours behind it.
    static uint16_t UnusedPort()
    {
        platform::CListenSocket listener;
        EXPECT_TRUE(listener.Listen(0));
        return listener.Port();
    }

    std::string Value(const char* item) const { return relay->Value(item).value_or("(none)"); }
    std::map<std::string, std::string> Counters() const
    {
        std::map<std::string, std::string> values;
        for (const char* counter : kTesterCounters)
            values[counter] = Value(counter);
        return values;
    }
    // Compares whole commands, so "4" is not found in "s pwd=4".
    bool Sent(const std::string& command) const
    {
        const std::vector<std::string> commands = relay->Transcript().Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    std::unique_ptr<sim::CModbusServer> modbus;
    TesterHost testerHost;
    CTcpTester tester;
};
