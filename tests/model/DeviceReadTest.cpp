// The whole model read from the relay simulator: two fixture relays, over the serial line and
// over TCP/IP, with the fast menu and the bare one, checked group by group, item by item and
// value by value against the fixture, with the identification and what the linking pass found.

#include "DeviceTestSupport.h"

#include <QStringList>

#include <cstdio>

namespace {

class DeviceReadThreads : public DeviceTest {
protected:
    // Whole-model reads of the relay `fixtureText` describes over a line that damages its replies;
    // how many were clean.
    int ReadThroughDamagingLine(const char* name, const std::string& fixtureText);
};

TEST_F(DeviceReadThreads, TheWholeModelOfEachFixtureAsOnTheRelay)
{
    struct Case {
        const char* fixture;
        bool fastMenu;
        bool overTcp;
    } const cases[] = {
        {"feeder-815.json", true, false},
        {"station-large.json", true, true},
        {"station-large.json", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.fastMenu ? " [1]" : " bare") + (c.overTcp ? " TCP" : " serial"));
        StartRelayFile(c.fixture);
        const sim::CSimDevice fixture = Fixture();
        if (c.overTcp) {
            ASSERT_TRUE(OpenTcp());
        }
        CComPort& line = c.overTcp ? static_cast<CComPort&>(tcp) : port;
        line.Settings().fastMenuReading = c.fastMenu;
        CDevice device;
        ASSERT_TRUE(ReadWholeModel(device, line, &dlg));
        ExpectModelAsOnTheRelay(device, fixture, c.fastMenu);
        ExpectIdentificationAsOnTheRelay(device, fixture);
        EXPECT_FALSE(line.HasFailed());
        tcp.Close();
    }
}

TEST_F(DeviceReadThreads, TheLargeRelaysNamedItemsAreFoundByTheirMarkers)
{
    StartRelayFile("station-large.json");
    CDevice device;
    ASSERT_TRUE(ReadWholeModel(device, port, &dlg));
    device.UpdateIpAddress();
    EXPECT_EQ(device.GetLanguage(), CDevice::kLanguageOther);
    EXPECT_EQ(device.GetMenuReloadNames(), (std::vector<std::string>{"Language", "ExtLan"}));
    EXPECT_EQ(device.GetGroupRefreshNames(), (std::vector<std::string>{"ActiveSG"}));
    EXPECT_EQ(device.GetLockExemptList(), (std::vector<std::string>{"SGrpAct_SG", "ResetLatches"}));
    EXPECT_EQ(device.GetRecordInfoItem(), "RecInfo");
    EXPECT_EQ(device.GetRecordDataItem(), "RecData");
    EXPECT_EQ(device.GetClearOldestRecordItem(), "RecClrOldest");
    EXPECT_EQ(device.GetClearAllRecordsItem(), "RecClrAll");
    EXPECT_EQ(device.GetRecordListItem(), "RecList");
    EXPECT_TRUE(device.AreRecordsAvailable());
    EXPECT_EQ(device.GetManualTriggerItem(), "RecManualTrig");
    EXPECT_TRUE(device.HasMarker48Item());
    std::string ip;
    EXPECT_TRUE(device.GetIpAddress(ip));
    EXPECT_EQ(ip, "192.168.10.57");
    EXPECT_EQ(device.GetMarker40ItemName(), "ActiveSignals");
    EXPECT_FALSE(device.IsDeviceWriteLocked(&port, &dlg));
    // Items shown in several groups are one chain of twins, in menu order.
    const CParameter* first = device.FindParam("ResetLatches");
    ASSERT_NE(first, nullptr);
    int twins = 1;
    for (const CParameter* twin = first->GetNextTwin(); twin != nullptr; twin = twin->GetNextTwin()) {
        EXPECT_EQ(twin->GetName(), "ResetLatches");
        EXPECT_EQ(twin->GetPreviousTwin()->GetNextTwin(), twin);
        ++twins;
    }
    EXPECT_EQ(twins, 3); // Outputs, Control, and the frame-only group that shows Control
}

// The feeder's items, in groups that are described item by item.
std::string DescribedFeeder()
{
    return R"({
  "identity": ["ZOLT 815 Feeder protection relay"],
  "prompt": "plain",
  "items": [)" +
           ShippedItems("feeder-815.json",
                        {"DeviceName", "DeviceType", "SerNo", "pwd", "MainLoc", "SubLoc", "CustomName", "AccessLevel",
                         "Stage1Pickup", "Stage2Pickup", "Stage3Pickup", "Stage1Delay", "Stage2Delay", "Stage3Delay",
                         "Curve", "TripCount", "Mode", "AutoReclose", "ArShots", "ArTime", "Ia", "Ib", "Ic",
                         "Harmonics", "LastTrip"}) +
           R"(],
  "groups": [
    {"name": "Ident", "title": "Identification", "items": ["DeviceName", "DeviceType", "SerNo", "2", "pwd", "3",
                                                          "MainLoc", "SubLoc", "CustomName", "AccessLevel"]},
    {"name": "Prot", "title": "Overcurrent protection", "items": ["Stage1Pickup", "Stage2Pickup", "Stage3Pickup", "1",
                                                                 "Stage1Delay", "Stage2Delay", "Stage3Delay", "Curve",
                                                                 "TripCount"]},
    {"name": "Control", "title": "Control and reclosing", "items": ["Mode", "13", "AutoReclose", "1", "ArShots",
                                                                   "ArTime", "255"]},
    {"name": "Meas", "title": "Measurements", "items": ["Ia", "Ib", "Ic", "Harmonics", "LastTrip"]}
  ]
})";
}

// What an item read from a damaging line may hold and still be taken as read: only what the
// relay could have sent. Texts and numbers that are still numbers cannot be told from the real
// ones without the checksum prompt, so they are only counted.
struct HeldAsRead {
    int impossible = 0; // data that cannot be the relay's, held as read
    int unguarded = 0;  // differs from the relay where no check can tell
};

bool IsRelayAccessText(const std::string& access)
{
    static const std::vector<std::string> words = {"R", "W", "C", "OpW", "CoW", "CaW", "OpC", "CoC", "AutoBoot"};
    for (const QString& word : QString::fromStdString(access).split(' ', Qt::SkipEmptyParts)) {
        if (std::find(words.begin(), words.end(), word.toStdString()) == words.end())
            return false;
    }
    return true;
}

void CheckHeldAsRead(const CParameter& item, const sim::CSimItem& relay, HeldAsRead& tally)
{
    std::vector<std::string> impossible;
    if (!IsRelayAccessText(item.GetAccessText()))
        impossible.push_back("access " + item.GetAccessText());
    if (item.GetTypeKeyword() != relay.TypeKeyword())
        impossible.push_back("type " + item.GetTypeKeyword());
    for (const QChar c : QString::fromStdString(item.GetUnit())) {
        if (c.unicode() < 0x20)
            impossible.push_back("unit " + item.GetUnit());
    }
    const std::vector<std::string> choices = relay.Choices();
    const QStringList values = QString::fromStdU16String(item.GetValueList().GetText()).split("\r\n");
    if (values.size() != static_cast<qsizetype>(std::max<std::size_t>(relay.values.size(), 1)))
        impossible.push_back("value count " + std::to_string(values.size()));
    for (const QString& value : values) {
        bool number = false;
        value.toDouble(&number);
        if (relay.TypeKeyword() == "RANGE" && !number)
            impossible.push_back("number " + value.toStdString());
        // A list may hold a value that is none of its choices, as the relay's own does.
        if (relay.TypeKeyword() == "ENUM" &&
            std::find(choices.begin(), choices.end(), value.toStdString()) == choices.end() &&
            std::find(relay.values.begin(), relay.values.end(), value.toStdString()) == relay.values.end())
            impossible.push_back("choice " + value.toStdString());
    }
    if (!impossible.empty()) {
        ++tally.impossible;
        ADD_FAILURE() << relay.name << " held as read with " << ::testing::PrintToString(impossible);
        return;
    }
    if (item.GetValueList().GetText() != Joined(relay.values) || item.GetAccessText() != relay.access ||
        item.GetDescription() != relay.description || item.GetLabel() != relay.label || item.GetUnit() != relay.unit ||
        item.GetFormatText().GetText() != Utf8ToUtf16(relay.range.value_or("")))
        ++tally.unguarded;
}

// A line with the plain prompt that garbles 0.2 % of the relay's bytes and loses 0.1 %: each
// whole-model read, and the values read again, end with the relay's data or with the error told,
// never with a reply that cannot be the relay's held as read. The shipped feeder sends item
// tables and bulk values, the other its items described one by one.
TEST_F(DeviceReadThreads, ALineThatDamagesRepliesLeavesNothingImpossibleAsRead)
{
    // The line is bad, not hopeless: many reads still get through, fewer of the larger model.
    struct Case {
        const char* name;
        std::string fixture;
        int leastClean;
    } const cases[] = {
        {"described one by one", DescribedFeeder(), 10},
        {"item tables and bulk values", ShippedFixtureText("feeder-815.json").toStdString(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(ReadThroughDamagingLine(c.name, c.fixture), c.leastClean);
    }
}

int DeviceReadThreads::ReadThroughDamagingLine(const char* name, const std::string& fixtureText)
{
    constexpr uint32_t kRuns = 20;
    HeldAsRead tally;
    int clean = 0;
    int told = 0;
    for (uint32_t seed = 1; seed <= kRuns; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        port.Close();
        StartRelay(fixtureText);
        port.Close();
        // A damaged prompt is waited for only so long.
        SetTimeouts(2000, kRelaySilenceMs, 2000);
        if (!port.Open(u"COM7", 38400)) {
            ADD_FAILURE() << "the line did not open";
            return clean;
        }
        relay->Faults().LineNoise(0.002, 0.001, seed);
        const sim::CSimDevice fixture = Fixture();
        CProgressLogDlg progress;
        progress.Create();
        CDevice device;
        bool read = ReadWholeModel(device, port, &progress);
        // And each value once more with its get command.
        for (const auto& group : device.Groups())
            read = read && group->Refresh(&port, &progress, false, 135) == 1;
        if (!read || progress.GetErrorCount() > 0)
            ++told;
        else
            ++clean;
        for (const auto& group : device.Groups()) {
            for (const auto& item : group->Items()) {
                const sim::CSimItem* relayItem = fixture.FindItem(item->GetName());
                if (item->IsMarker() || relayItem == nullptr || item->TestReadFlags(kReadDescriptionPending))
                    continue;
                CheckHeldAsRead(*item, *relayItem, tally);
            }
        }
    }
    std::printf("%s: %d reads clean, %d with the error told; %d items held as read with damage no check can see\n",
                name, clean, told, tally.unguarded);
    EXPECT_EQ(tally.impossible, 0);
    return clean;
}

} // namespace
