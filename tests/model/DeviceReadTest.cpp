// The whole model read from the relay simulator: two fixture relays, over the serial line and
// over TCP/IP, with the fast menu and the bare one, checked group by group, item by item and
// value by value against the fixture, with the identification and what the linking pass found.

#include "DeviceTestSupport.h"

namespace {

class DeviceReadThreads : public DeviceTest {};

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

} // namespace
