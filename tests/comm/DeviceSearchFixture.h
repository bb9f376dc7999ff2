#pragma once
// Simulated relays on pseudo-terminals named as COM ports, the document's serial port as the
// device search uses it, and the settings holder the search reads and writes.

#include "PortTestSupport.h"

#include "comm/CommSettings.h"
#include "comm/DeviceSearch.h"
#include "common/PortPresenceTable.h"
#include "common/Utf8.h"

#include "RelayOnLine.h"
#include "Simulator.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A relay with the identity items the search reads, at `rate`.
inline std::string RelayAt(int rate, const std::string& serial)
{
    return R"({"identity": ["ZOLT 812 Feeder protection relay"],
               "line": {"bitRate": )" +
           std::to_string(rate) + R"(, "framing": "8N1", "onMismatch": "silence"},
               "items": [
                 {"name": "DeviceType", "access": "R", "range": "STRING", "length": 20, "values": ["ZOLT 812"]},
                 {"name": "SerNo", "access": "R", "range": "STRING", "length": 16, "values": [")" +
           serial + R"("]},
                 {"name": "MainLocation", "access": "R", "range": "STRING", "length": 32, "values": ["North"]},
                 {"name": "SubLocation", "access": "R", "range": "STRING", "length": 32, "values": ["Bay 7"]}]})";
}

// The document's serial port as the search uses it, recording every open. SPA-bus probes of the
// addresses served wait longer for an answer than the 50 ms the search gives them, so that a
// loaded machine still hears the relays; the other addresses wait as long too (a line played by
// the test), give up at once (long runs of them cost nothing; the search sees the same: no line,
// no bytes), or get the search's own 50 ms.
class SearchPort : public CComPort {
public:
    bool Open(std::u16string_view portName, int32_t bitRate, CProgressLogDlg* progress) override
    {
        opens.emplace_back(Utf16ToUtf8(portName), bitRate);
        if (onOpen)
            onOpen();
        return CComPort::Open(portName, bitRate, progress);
    }
    int ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress) override
    {
        if (!InSpaProbeTiming())
            return CComPort::ReadLineRaw(buffer, size, progress);
        if (served.count(SpaAddress()) == 0 && others == Others::Instant) {
            m_lastRxBytes.clear();
            return -1;
        }
        if (served.count(SpaAddress()) == 0 && others == Others::OwnTiming)
            return CComPort::ReadLineRaw(buffer, size, progress);
        return WithLongerSilence([&] { return CComPort::ReadLineRaw(buffer, size, progress); });
    }
    int ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs, CProgressLogDlg* progress) override
    {
        if (!InSpaProbeTiming())
            return CComPort::ReadBytes(buffer, count, minTimeoutMs, progress);
        return WithLongerSilence([&] { return CComPort::ReadBytes(buffer, count, minTimeoutMs, progress); });
    }
    std::vector<int32_t> RatesOpened(const std::string& name) const
    {
        std::vector<int32_t> rates;
        for (const auto& [port, rate] : opens)
            if (port == name)
                rates.push_back(rate);
        return rates;
    }

    std::vector<std::pair<std::string, int32_t>> opens;
    std::function<void()> onOpen;
    enum class Others { Patient, Instant, OwnTiming };
    Others others = Others::Patient;
    std::set<int> served;

private:
    bool InSpaProbeTiming() const
    {
        return IsSpaBusMode() && m_timeouts.silence.load() == CDeviceSearch::kSpaProbeTimeoutMs;
    }
    template <class F>
    int WithLongerSilence(F read)
    {
        m_timeouts.silence = 2000;
        const int n = read();
        m_timeouts.silence = CDeviceSearch::kSpaProbeTimeoutMs;
        return n;
    }
};

class DeviceSearchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        profile->WriteString("Settings", "TempPath", temp.File("tmp"));
        profile->WriteString("Communication", "ResponseTimeout", "3000");
        profile->WriteString("Communication", "SilenceTimeout", "1");
        profile->WriteString("Communication", "MsgTimeout", "5");
        platform::CProfile::SetCurrent(profile.get());
        platform::CProgramFiles::SetUserDataFolder(temp.File("user"));
        IHost::SetCurrent(&host);
        // No real serial port of the machine takes part.
        for (int n = 1; n <= CDeviceSearch::kLastComNumber; ++n)
            platform::CPortNameMap::Current().SetOverride(n, temp.File("absent").toStdString());
    }
    void TearDown() override
    {
        port.Close();
        relays.clear();
        IHost::SetCurrent(nullptr);
        platform::CProfile::SetCurrent(nullptr);
        platform::CPortNameMap::Current().ClearOverrides();
        platform::CProgramFiles::SetUserDataFolder({});
    }

    sim::CSimulator& AddRelay(int comNumber, const std::string& json, std::vector<sim::FrontEndFactory> frontEnds = {})
    {
        auto relay = StartRelayOnCom(QByteArray::fromStdString(json), comNumber, FrontEnds(std::move(frontEnds)));
        // The failure is reported; the search goes on with a relay that serves nothing.
        if (!relay)
            relay = std::make_unique<sim::CSimulator>(sim::CSimDevice{});
        return *relays.emplace_back(std::move(relay));
    }

    // A search over the test's ports with the settings of the profile as it is when first asked.
    std::unique_ptr<CDeviceSearch> Search()
    {
        auto search = std::make_unique<CDeviceSearch>();
        search->SetSettings(&settings());
        search->SetPorts(&networkPort, &port);
        return search;
    }

    CCommSettings& settings()
    {
        if (!m_settings)
            m_settings = std::make_unique<CCommSettings>(presence);
        return *m_settings;
    }

    platform::ScopedClockSpeed fast{10};
    TempFolder temp;
    FakeHost host;
    std::unique_ptr<platform::CProfile> profile;
    CPortPresenceTable presence{[] { return std::optional<std::vector<int>>(std::vector<int>{}); }};
    std::vector<std::unique_ptr<sim::CSimulator>> relays;
    CComPort networkPort;
    SearchPort port;

private:
    std::unique_ptr<CCommSettings> m_settings;
};

