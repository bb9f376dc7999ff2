#pragma once
// Records against the relay simulator: the three-record relay of sim/devices served over TCP, on a
// pseudo-terminal (COM7) or as its SPA-bus twin, and the comparison of a record read with the
// records the relay holds.

#include "../comm/PortTestSupport.h"

#include "comm/TcpPort.h"
#include "records/Recorder.h"

#include "RelayOnLine.h"
#include "RelayRecordOracle.h"
#include "Simulator.h"
#include "device/DeviceFixture.h"
#include "stages/SpaStage.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

enum class RelayLine { Tcp, Pty, Spa };

inline std::string LineName(RelayLine line)
{
    return line == RelayLine::Tcp ? "TCP" : line == RelayLine::Pty ? "pty" : "SPA-bus";
}

class RecordRelayTest : public PortTest {
protected:
    static constexpr int kRelayCom = 7;
    static constexpr int kSpaAddress = 1;

    void TearDown() override
    {
        tcp.Close();
        PortTest::TearDown();
        relay.reset();
    }

    static std::optional<sim::CSimDevice> Fixture(const char* file) { return ShippedRelayDevice(file); }

    // Serves the three-record relay (its SPA-bus twin for that line), or the relay of `file`, and
    // opens `line` to it.
    void Start(RelayLine line, const std::function<void(sim::CSimDevice&)>& change = {}, const char* file = nullptr)
    {
        const bool spa = line == RelayLine::Spa;
        auto device = Fixture(file != nullptr ? file : spa ? "recorder-3records-spa.json" : "recorder-3records.json");
        ASSERT_TRUE(device.has_value());
        if (change)
            change(*device);
        const std::vector<int> addresses = device->spaAddresses;
        const RelayPreparation prepare =
            spa ? FrontEnds({sim::MakeSpaFrontEnd({.addresses = addresses})}) : RelayPreparation{};
        if (line == RelayLine::Tcp) {
            relay = StartRelayOnTcp(std::move(*device), prepare);
            ASSERT_NE(relay, nullptr);
            CComPort::PortSettings& s = tcp.Settings();
            s.networkAddress = u"127.0.0.1";
            s.networkPort = std::to_string(relay->TcpPort());
            s.responseTimeoutMs = 8000;
            s.silenceTimeoutMs = kRelaySilenceMs;
            s.messageTimeoutMs = 5000;
            ASSERT_TRUE(tcp.Open(u"Network", 0, nullptr));
            active = &tcp;
        } else {
            relay = StartRelayOnCom(std::move(*device), kRelayCom, prepare);
            ASSERT_NE(relay, nullptr);
            SetTimeouts(8000, kRelaySilenceMs, 5000);
            if (spa) {
                port.SetSpaBusMode(true);
                port.SetSpaAddress(kSpaAddress);
            }
            ASSERT_TRUE(port.Open(u"COM7", 38400));
            active = &port;
        }
        dlg.Create();
    }

    bool Read(int position) { return recorder.ReadFromDevice(*active, &dlg, "DrInfo", "DrData", position); }

    sim::SimRecord Stored(int position)
    {
        return relay->WithDevice([&](sim::CSimDevice& d) { return d.recorder.records.at(static_cast<size_t>(position)); });
    }
    void WithRecorder(const std::function<void(sim::CSimRecorder&)>& change)
    {
        relay->WithDevice([&](sim::CSimDevice& d) { change(d.recorder); });
    }

    // The port answers the next command in step: nothing of the record reply is left on the line.
    void ExpectLineInStep()
    {
        std::string reply;
        EXPECT_EQ(active->Transact("g DeviceType", &reply, kStandardPrompt, true, nullptr), kTransactDone);
        EXPECT_EQ(reply, "ZOLT 812");
    }

    std::vector<std::string> Log() const { return LogTexts(dlg); }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    CTcpPort tcp;
    CComPort* active = nullptr;
    CProgressLogDlg dlg;
    CRecorder recorder;
};
