// Refresh Menu From Device against the relay simulator: groups kept with their values, new ones
// made and left for the worker, the current group found again by its name; nothing while the
// progress window is open; a Stop during the read.

#include "../model/DeviceTestSupport.h"

#include "app/service/MenuRefresh.h"

#include <atomic>

namespace {

// The feeder's identification items as the shipped fixture has them, and items of this suite.
std::string Relay()
{
    return R"({
  "identity": ["ZOLT 815"],
  "items": [
    )" + ShippedItems("feeder-815.json", {"DeviceName", "DeviceType", "SerNo"}) + R"(,
    {"name": "Iset", "description": "Pick-up", "unit": "xIn", "access": "R OpW", "range": "RANGE 0.05 40.00",
     "values": ["1.20"]},
    {"name": "Ia", "description": "Current", "unit": "A", "access": "R", "range": "RANGE 0 100000",
     "values": ["182.4"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "type": 34, "items": ["DeviceName", "DeviceType", "SerNo"]},
    {"name": "Prot", "title": "Protection", "items": ["Iset"]},
    {"name": "Meas", "title": "Measurements", "type": 34, "items": ["Ia"]}
  ]
})";
}

class MenuRefreshThreads : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // A Stop pressed while the relay answers the menu, once asked for.
        StartRelay(Relay(), [this](sim::CCommandTable& table) {
            table.Add("g", [this, get = *table.Find("g")](sim::CCommandContext& c) {
                if (stopOnMenu.load() && c.Arguments().starts_with("MenuRoot"))
                    dlg.State()->PressStop();
                get(c);
            });
        });
        ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
        dlg.DestroyWindow();
        frameCalls.clear();
    }
    CMenuRefresh::Result Refresh(const std::string& current)
    {
        CMenuRefresh::Frame calls{
            [this](CParamGroup* g) { frameCalls.push_back("current " + (g != nullptr ? g->GetName() : "none")); },
            [this] { frameCalls.push_back("fill " + std::to_string(device.GetGroupCount())); }};
        return CMenuRefresh::RefreshMenuFromDevice(device, port, dlg, 0, current, calls);
    }

    CDevice device;
    std::vector<std::string> frameCalls;
    std::atomic<bool> stopOnMenu{false};
};

} // namespace

TEST_F(MenuRefreshThreads, GroupsKeptAndAddedAndTheCurrentOneFoundAgain)
{
    CParamGroup* prot = device.FindGroup("Prot");
    ASSERT_NE(prot, nullptr);
    Edit(*prot->FindParam("Iset"), 0, u"2.50");
    relay->WithDevice([](sim::CSimDevice& d) {
        sim::CSimGroup added;
        added.name = "Added";
        added.title = "Added group";
        added.entries = {"Ia"};
        added.info = {"Ia"};
        d.groups.push_back(added);
    });
    const CMenuRefresh::Result result = Refresh("Meas");
    EXPECT_EQ(result.result, 1);
    ASSERT_NE(result.current, nullptr);
    EXPECT_EQ(result.current->GetName(), "Meas");
    EXPECT_EQ(frameCalls, (std::vector<std::string>{"current Prot", "fill 4"}));
    EXPECT_EQ(device.FindGroup("Prot"), prot);
    EXPECT_EQ(prot->FindParam("Iset")->GetValue(0), u"2.50");
    EXPECT_TRUE(device.FindGroup("Added")->IsNotYetRead());
    EXPECT_FALSE(dlg.IsCreated());
    const std::vector<std::string> log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "/     STARTS RECEIVING MENUROOT"), log.end());
}

TEST_F(MenuRefreshThreads, NothingWhileTheWindowIsOpenAndAStopEndsTheRead)
{
    dlg.Create();
    relay->Transcript().Clear();
    EXPECT_EQ(Refresh("Prot").result, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(frameCalls.empty());
    dlg.DestroyWindow();

    stopOnMenu.store(true);
    const CMenuRefresh::Result result = Refresh("Prot");
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.current, nullptr);
    EXPECT_FALSE(dlg.IsCreated());
    EXPECT_TRUE(LogHas("OPERATION CANCELLED!"));
    // The port is usable again.
    EXPECT_FALSE(port.IsCancelled());
    EXPECT_EQ(device.GetGroupCount(), 3);
}
