#pragma once
// Records against the relay simulator: the three-record relay of sim/devices served over TCP, on a
// pseudo-terminal (COM7) or as its SPA-bus twin, and the comparison of a record read with the
// records the relay holds.

#include "../comm/PortTestSupport.h"

#include "comm/TcpPort.h"
#include "records/Recorder.h"

#include "RelayOnLine.h"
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

// The scale factor a relay channel line stands for, from its fields: a x 2^n x 10^-decimals.
inline double ExpectedFactor(const sim::SimAnalogChannel& c)
{
    const double decimals[] = {1, 0.1, 0.01, 0.001};
    return std::ldexp(c.a, c.exponent) * (c.decimals >= 1 && c.decimals <= 3 ? decimals[c.decimals] : 1.0);
}

// The digital channels a status word stands for: each set mask bit with the next label.
struct ExpectedDigital {
    std::string name;
    size_t word;
    int bit;
    int normal;
};

inline std::vector<ExpectedDigital> ExpectedDigitals(const sim::SimRecord& record)
{
    std::vector<ExpectedDigital> channels;
    for (size_t w = 0; w < record.status.size(); ++w) {
        const sim::SimStatusWord& word = record.status[w];
        size_t label = 0;
        for (int bit = 0; bit < 32 && word.withLabels; ++bit) {
            if ((word.mask >> bit & 1u) != 0 && label < word.labels.size())
                channels.push_back({word.labels[label++], w, bit, static_cast<int>(word.normal >> bit & 1u)});
        }
    }
    return channels;
}

// Every channel and sample of the record read against the relay's own: names, units, raw values
// and scaled values (a reciprocal channel, linearised after the read, to the relative precision
// of its new scaling).
inline void ExpectSameRecord(const CDistRecord& read, const sim::SimRecord& stored)
{
    const CChannelTable& channels = read.config.channels;
    const std::vector<ExpectedDigital> digitals = ExpectedDigitals(stored);
    ASSERT_EQ(channels.AnalogCount(), static_cast<int>(stored.analog.size()));
    ASSERT_EQ(channels.DigitalCount(), static_cast<int>(digitals.size()));
    ASSERT_EQ(read.config.sampling.SampleCount(), stored.samples);
    EXPECT_DOUBLE_EQ(read.config.sampling.GetInterval(0), std::trunc(1e6 / stored.rateHz + 0.5));
    EXPECT_EQ(read.config.sampling.TriggerIndex(), stored.preTrigger - 1);
    for (size_t c = 0; c < stored.analog.size(); ++c) {
        const sim::SimAnalogChannel& s = stored.analog[c];
        const CRecordChannel* channel = channels.Channel(static_cast<int>(c));
        ASSERT_NE(channel, nullptr);
        SCOPED_TRACE(s.name);
        EXPECT_EQ(channel->name, s.name);
        EXPECT_EQ(channel->unit, s.unit);
        const double factor = ExpectedFactor(s);
        for (int k = 0; k < stored.samples; ++k) {
            const int32_t raw = stored.Analog(c, k);
            if (s.kind == 1) {
                const double expected = factor / raw;
                ASSERT_NEAR(channel->ScaledSamples()[k], expected, std::fabs(expected) * 1e-6) << "sample " << k;
            } else {
                ASSERT_EQ(channel->StoredSamples()[k], raw) << "sample " << k;
                ASSERT_DOUBLE_EQ(channel->ScaledSamples()[k], factor * raw) << "sample " << k;
            }
        }
    }
    for (size_t d = 0; d < digitals.size(); ++d) {
        const ExpectedDigital& e = digitals[d];
        const auto* channel = dynamic_cast<const CDigitalChannel*>(channels.Channel(static_cast<int>(stored.analog.size() + d)));
        ASSERT_NE(channel, nullptr);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(channel->name, e.name);
        EXPECT_EQ(channel->bitIndex, e.bit);
        EXPECT_EQ(channel->normalState, e.normal);
        for (int k = 0; k < stored.samples; ++k)
            ASSERT_EQ(channel->StoredSamples()[k], static_cast<int32_t>(stored.Status(e.word, k) >> e.bit & 1u))
                << "sample " << k;
    }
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

    // Serves the three-record relay (its SPA-bus twin for that line) and opens `line` to it.
    void Start(RelayLine line, const std::function<void(sim::CSimDevice&)>& change = {})
    {
        const bool spa = line == RelayLine::Spa;
        auto device = Fixture(spa ? "recorder-3records-spa.json" : "recorder-3records.json");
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
