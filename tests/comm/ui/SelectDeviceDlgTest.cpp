// The device search against simulated relays on pseudo-terminals named as COM ports.

#include "PortTestSupport.h"

#include "comm/CommSettings.h"
#include "platform/Pump.h"
#include "comm/ui/SelectDeviceDlg.h"
#include "common/PortPresenceTable.h"
#include "common/Utf8.h"

#include "device/DeviceFixture.h"
#include "Simulator.h"
#include "stages/SpaStage.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTimer>

#include <functional>
#include <set>
#include <utility>

namespace {

// A relay with the identity items the search reads, at `rate`.
std::string RelayAt(int rate, const std::string& serial)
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

// The document's serial port as the search uses it, recording every open. SPA-bus probes wait
// longer for an answer than the 50 ms the search gives them, so that a loaded machine still hears
// the relays; the addresses known to be silent give up at once, so that long runs of them cost
// nothing (the search sees the same: no line, no bytes).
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
        if (instantSilence && served.count(SpaAddress()) == 0) {
            m_lastRxBytes.clear();
            return -1;
        }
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
    bool instantSilence = false;
    std::set<int> served;

private:
    bool InSpaProbeTiming() const
    {
        return IsSpaBusMode() && m_silenceTimeout.load() == CSelectDeviceDlg::kSpaProbeTimeoutMs;
    }
    template <class F>
    int WithLongerSilence(F read)
    {
        m_silenceTimeout = 2000;
        const int n = read();
        m_silenceTimeout = CSelectDeviceDlg::kSpaProbeTimeoutMs;
        return n;
    }
};

class SelectDeviceThreads : public ::testing::Test {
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
        SetHost(&host);
        // No real serial port of the machine takes part.
        for (int n = 1; n <= CSelectDeviceDlg::kLastComNumber; ++n)
            platform::CPortNameMap::Instance().SetOverride(n, temp.File("absent").toStdString());
    }
    void TearDown() override
    {
        port.Close();
        relays.clear();
        SetHost(nullptr);
        platform::CProfile::SetCurrent(nullptr);
        platform::CPortNameMap::Instance().ClearOverrides();
        platform::CProgramFiles::SetUserDataFolder({});
    }

    sim::CSimulator& AddRelay(int comNumber, const std::string& json, std::vector<sim::FrontEndFactory> frontEnds = {})
    {
        std::string error;
        auto device = sim::ParseDeviceFixture(QByteArray::fromStdString(json), "relay", error);
        EXPECT_TRUE(device.has_value()) << error;
        auto& relay = relays.emplace_back(std::make_unique<sim::CSimulator>(std::move(device).value_or(sim::CSimDevice{})));
        for (auto& frontEnd : frontEnds)
            relay->AddFrontEnd(std::move(frontEnd));
        EXPECT_TRUE(relay->StartPty());
        platform::CPortNameMap::Instance().SetOverride(comNumber, relay->PtyPath());
        return *relay;
    }

    std::unique_ptr<CSelectDeviceDlg> Dialog()
    {
        auto dlg = std::make_unique<CSelectDeviceDlg>();
        dlg->SetSettings(&settings());
        dlg->SetPorts(&networkPort, &port);
        return dlg;
    }

    CCommSettings& settings()
    {
        if (!m_settings)
            m_settings = std::make_unique<CCommSettings>(presence);
        return *m_settings;
    }

    static QListWidget* List(const CSelectDeviceDlg& dlg)
    {
        return qobject_cast<QListWidget*>(dlg.Control(CSelectDeviceDlg::kListId));
    }
    static std::vector<std::string> Lines(const CSelectDeviceDlg& dlg)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < List(dlg)->count(); ++i)
            lines.push_back(List(dlg)->item(i)->text().toStdString());
        return lines;
    }
    static std::string Selected(const CSelectDeviceDlg& dlg)
    {
        const QListWidgetItem* item = List(dlg)->currentItem();
        return item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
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

} // namespace

TEST_F(SelectDeviceThreads, TextProtocolSearchFindsEachRelayAtItsRateAndSelectsTheConfiguredPort)
{
    AddRelay(2, RelayAt(19200, "812-0002"));
    AddRelay(4, RelayAt(9600, "812-0004"));
    profile->WriteString("Communication", "Port", "COM4");
    auto dlg = Dialog();
    dlg->Search();

    EXPECT_EQ(Lines(*dlg), (std::vector<std::string>{"COM2 19200 ZOLT 812 (812-0002) North Bay 7",
                                                      "COM4 9600 ZOLT 812 (812-0004) North Bay 7"}));
    EXPECT_EQ(Selected(*dlg), "COM4 9600 ZOLT 812 (812-0004) North Bay 7");
    // COM1 and COM2 go no higher than 38400; a port that cannot be opened is left at once.
    EXPECT_EQ(port.RatesOpened("COM2"), (std::vector<int32_t>{38400, 19200}));
    EXPECT_EQ(port.RatesOpened("COM4"), (std::vector<int32_t>{38400, 187500, 250000, 19200, 9600}));
    EXPECT_EQ(port.RatesOpened("COM3"), (std::vector<int32_t>{38400}));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(dlg->Control(1)->isEnabled());
    EXPECT_TRUE(dlg->Control(CSelectDeviceDlg::kListId)->isEnabled());
    EXPECT_TRUE(dlg->Control(CSelectDeviceDlg::kProgressId)->isHidden());
    EXPECT_EQ(dlg->Control(CSelectDeviceDlg::kListId)->y(), 13);

    dlg->OnOK();
    EXPECT_EQ(settings().GetPortName(), "COM4");
    EXPECT_EQ(settings().GetSpeed(), 9600);
    EXPECT_EQ(settings().Settings().spaBusMode, 0);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(SelectDeviceThreads, SpaBusSearchProbesEveryAddressAndGoesOnAfterAFailedRead)
{
    // The relay answers at 3, 12 and 130; 130 follows a run of 117 silent addresses. The first
    // relay's third command (its main location) gets no answer.
    sim::CSimulator& relay = AddRelay(6, RelayAt(9600, "812-0006"), {sim::MakeSpaFrontEnd({.addresses = {3, 12, 130}})});
    relay.Faults().OnCommand(3, {.kind = sim::FaultKind::Silence});
    port.instantSilence = true;
    port.served = {3, 12, 130};
    profile->WriteInt("Communication", "SpaBusMode", 1);
    profile->WriteString("Communication", "SpaAddr", "12");
    profile->WriteString("Communication", "Port", "COM6");
    auto dlg = Dialog();
    dlg->Search();

    EXPECT_EQ(Lines(*dlg), (std::vector<std::string>{"COM6 9600 SPA=3 ZOLT 812 (812-0006)  Bay 7",
                                                      "COM6 9600 SPA=12 ZOLT 812 (812-0006) North Bay 7",
                                                      "COM6 9600 SPA=130 ZOLT 812 (812-0006) North Bay 7"}));
    EXPECT_EQ(Selected(*dlg), "COM6 9600 SPA=12 ZOLT 812 (812-0006) North Bay 7");
    // Relays found at 9600: 19200 is not tried.
    EXPECT_EQ(port.RatesOpened("COM6"), (std::vector<int32_t>{9600}));
    const uint32_t start = platform::TickCount();
    while (relay.Transcript().Received().find(">899RF:XX\r\n") == std::string::npos &&
           !platform::TicksElapsed(start, 30000))
        platform::SleepMs(10);
    EXPECT_NE(relay.Transcript().Received().find(">899RF:XX\r\n"), std::string::npos);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SelectDeviceThreads, ChoosingALineWritesPortRateAndAddress)
{
    struct Case {
        const char* line;  // null: nothing selected
        const char* port;
        int speed;
        int spaMode;
        const char* spaAddress;
    };
    const Case cases[] = {
        {"COM3 19200 SPA=12 ZOLT 812 (1) a b", "COM3", 19200, 1, "12"},
        {"COM2 38400 ZOLT 812 (1) a b", "COM2", 38400, 0, "5"},
        {nullptr, "COM9", 4800, 1, "5"},
        {"COM1", "COM9", 4800, 1, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line != nullptr ? c.line : "(none)");
        CCommSettings holder(presence);
        holder.SetPortName("COM9");
        holder.SetSpeed("4800");
        holder.SetSpaAddress(5);
        CSelectDeviceDlg dlg;
        dlg.SetSettings(&holder);
        if (c.line != nullptr) {
            List(dlg)->addItem(c.line);
            List(dlg)->setCurrentRow(0);
        }
        dlg.OnOK();
        EXPECT_EQ(holder.GetPortName().toStdString(), c.port);
        EXPECT_EQ(holder.GetSpeed(), c.speed);
        EXPECT_EQ(holder.Settings().spaBusMode, c.spaMode);
        EXPECT_EQ(holder.GetSpaAddress().toStdString(), c.spaAddress);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

// The probe's answer on a line played by the test: foreign traffic ends the port's search at
// once and leaves the port open; the probe's own echo and the answer's leading line feed are
// passed over.
TEST_F(SelectDeviceThreads, ForeignTrafficAbandonsThePortsSearch)
{
    struct Case {
        const char* name;
        std::string answer;
        bool foreign;
    };
    const Case cases[] = {
        {"short line", "OK\r\n", true},
        {"no checksum field", "\nhello world\r\n", true},
        {"bytes without a line end", "login: ", true},
        {"echo, then a five-character line", ">1RF:XX\r\n\nab:cd\r\n", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CPseudoTerminal pty;
        ASSERT_TRUE(pty.Open());
        platform::CPortNameMap::Instance().SetOverride(8, pty.SlavePath());
        ScriptedPeer peer{pty};
        if (!c.answer.empty())
            peer.Run({{">1RF:XX\r\n", c.answer}});
        else
            peer.Run({});
        auto dlg = Dialog();
        EXPECT_EQ(dlg->ScanSpaBus("COM8", 1, 3), 0);
        if (c.foreign) {
            EXPECT_EQ(peer.Received(), ">1RF:XX\r\n");
            EXPECT_TRUE(port.IsOpen());
        } else {
            // Every address at both rates.
            EXPECT_NE(peer.Received().find(">3RF:XX\r\n"), std::string::npos);
            EXPECT_EQ(port.RatesOpened("COM8").size(), 2u);
            EXPECT_FALSE(port.IsOpen());
        }
        port.Close();
        port.opens.clear();
    }
}

TEST_F(SelectDeviceThreads, ClosingTheWindowStopsTheSearch)
{
    // A relay that answers only at 2400, the last rate: the close box comes during the first wait.
    AddRelay(3, RelayAt(2400, "812-0003"));
    auto dlg = Dialog();
    port.onOpen = [&] {
        if (port.opens.back().first == "COM3")
            QTimer::singleShot(0, dlg.get(), [&] { dlg->close(); });
    };
    platform::InstallPumpHook([] { QCoreApplication::processEvents(); });
    dlg->show();
    dlg->Search();
    platform::RemovePumpHook();

    EXPECT_TRUE(Lines(*dlg).empty());
    EXPECT_EQ(port.RatesOpened("COM3"), (std::vector<int32_t>{38400}));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}
