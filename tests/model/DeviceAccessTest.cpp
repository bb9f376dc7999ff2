// Access levels against the relay simulator: switching the level (the password sent and the
// items' rights following), the access-level dialog and the user-write option, the relay's write
// lock, groups marked for re-reading and their refresh, and the record list.

#include "DeviceTestSupport.h"

#include "model/AccessLevelSteps.h"

#include "platform/Clock.h"

#include <atomic>
#include <thread>

namespace {

// Every item has a description: an item-table line with an empty one loses its access words.
constexpr const char* kAccessRelay = R"({
  "identity": ["ZOLT 815"],
  "passwords": {"8531": 0, "2222": 2},
  "getWithIndex": "rest",
  "items": [
    {"name": "DeviceName", "description": "DeviceName item", "access": "R CoW", "range": "STRING", "length": 20, "values": ["Feeder K12"]},
    {"name": "DeviceType", "description": "DeviceType item", "access": "R", "range": "STRING", "length": 16, "values": ["ZOLT 815"]},
    {"name": "SerNo", "description": "SerNo item", "access": "R", "range": "STRING", "length": 16, "values": ["815-000042"]},
    {"name": "pwd", "description": "pwd item", "access": "W", "range": "STRING", "length": 8, "values": ["****"]},
    {"name": "AccessLevel", "description": "AccessLevel item", "access": "R", "range": "ENUM USER OPERATOR CONFIGURATOR", "values": ["USER"]},
    {"name": "WriteLock", "description": "WriteLock item", "access": "R CoW", "range": "ENUM Open Local Remote Timed Locked", "values": ["Open"]},
    {"name": "Exempt", "description": "Exempt item", "access": "R", "range": "LIST", "values": ["Cfg"]},
    {"name": "ActiveSG", "description": "ActiveSG item", "access": "R OpW", "range": "ENUM SG1 SG2 SG3", "values": ["SG1"]},
    {"name": "Cfg", "description": "Cfg item", "access": "R CoW", "range": "RANGE 0 9", "values": ["1"]},
    {"name": "Usr", "description": "Usr item", "access": "R W", "range": "RANGE 0 9", "values": ["1"]},
    {"name": "RecInfo", "description": "RecInfo item", "access": "R", "range": "STRING", "values": ["3 records"]},
    {"name": "RecData", "description": "RecData item", "access": "R", "range": "STRING", "values": ["-"]},
    {"name": "RecClrOld", "description": "RecClrOld item", "access": "R C", "range": "", "values": ["-"]},
    {"name": "RecClrAll", "description": "RecClrAll item", "access": "R C", "range": "", "values": ["-"]},
    {"name": "RecList", "description": "RecList item", "access": "R", "range": "LIST", "values": ["-", "-", "2024-11-03 04:17", "2024-11-04 11:02"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "type": 34,
     "items": ["DeviceName", "DeviceType", "SerNo", "2", "pwd", "44", "WriteLock", "Exempt", "46", "ActiveSG", "255",
               "24", "RecInfo", "RecData", "RecClrOld", "RecClrAll", "RecList", "255"]},
    {"name": "Settings", "title": "Settings", "type": 34, "items": ["Cfg", "Usr", "ActiveSG"]},
    {"name": "Other", "title": "Other settings", "type": 34, "items": ["Cfg"]}
  ]
})";

class DeviceAccessThreads : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartRelay(kAccessRelay);
        // A new model starts at the user level.
        model = std::make_unique<CDevice>();
        ASSERT_TRUE(ReadWholeModel(*model, port, &dlg));
        settings = model->FindGroup("Settings");
        cfg = settings->FindParam("Cfg");
        usr = settings->FindParam("Usr");
    }
    void TearDown() override
    {
        SetAccessLevelDialog({});
        DeviceTest::TearDown();
    }
    int CountCommands(const std::string& text) const
    {
        const std::vector<std::string> commands = Commands();
        return static_cast<int>(std::count(commands.begin(), commands.end(), text));
    }

    std::unique_ptr<CDevice> model;
    CParamGroup* settings = nullptr;
    CParameter* cfg = nullptr;
    CParameter* usr = nullptr;
};

TEST_F(DeviceAccessThreads, SwitchingTheLevelSendsThePasswordAndTheItemsFollow)
{
    ASSERT_EQ(CAccessState::Current().Level(), kAccessUser); // as the model began
    EXPECT_FALSE(cfg->TestWriteFlags(kWriteWritable));
    // The configurator's stored password goes to the device.
    const std::string sent = "s pwd=" + CAccessState::Current().ConfiguratorPassword();
    EXPECT_EQ(model->SwitchAccessLevel(kAccessConfigurator, &port), kAccessUser);
    EXPECT_EQ(CAccessState::Current().Level(), kAccessConfigurator);
    EXPECT_EQ(CountCommands(sent), 1);
    EXPECT_TRUE(cfg->TestWriteFlags(kWriteWritable));
    // Back without a port: nothing is sent, the rights follow all the same.
    EXPECT_EQ(model->SwitchAccessLevel(kAccessUser, nullptr), kAccessConfigurator);
    EXPECT_EQ(CountCommands(sent), 1);
    EXPECT_FALSE(cfg->TestWriteFlags(kWriteWritable));
    // Any other level counts as the user level.
    model->SwitchAccessLevel(1234, nullptr);
    EXPECT_EQ(CAccessState::Current().Level(), kAccessUser);
}

TEST_F(DeviceAccessThreads, TheDialogDecidesAndTheUserWriteOptionFollowsIt)
{
    // Without a dialog, and with one the user cancels, nothing changes.
    EXPECT_EQ(model->ChangeAccessLevel(&port, false), 0);
    std::vector<std::pair<int, CComPort*>> asked;
    bool grant = false;
    SetAccessLevelDialog([&](int level, CComPort* on) {
        asked.emplace_back(level, on);
        return grant;
    });
    EXPECT_EQ(model->ChangeAccessLevel(&port, false), 0);
    EXPECT_TRUE(CDeviceModelState::Current().UserWriteOption());
    EXPECT_TRUE(usr->TestWriteFlags(kWriteWritable));

    grant = true;
    EXPECT_EQ(model->ChangeAccessLevel(&port, false), 1);
    EXPECT_FALSE(CDeviceModelState::Current().UserWriteOption());
    EXPECT_FALSE(usr->TestWriteFlags(kWriteWritable));
    EXPECT_EQ(model->ChangeAccessLevel(&port, true), 1);
    EXPECT_TRUE(usr->TestWriteFlags(kWriteWritable));
    EXPECT_EQ(asked, (std::vector<std::pair<int, CComPort*>>(3, {kAccessUser, &port})));
}

TEST_F(DeviceAccessThreads, TheWriteLockIsTheFifthChoiceOfTheItemAfterMarker44)
{
    EXPECT_FALSE(model->IsDeviceWriteLocked(&port, &dlg));
    relay->SetValue("WriteLock", 0, "Locked");
    EXPECT_TRUE(model->IsDeviceWriteLocked(&port, &dlg));
    relay->SetValue("WriteLock", 0, "Timed");
    EXPECT_FALSE(model->IsDeviceWriteLocked(&port, &dlg));
    // Under the lock's cap the exempt item keeps configurator rights, the others lose them.
    model->SwitchAccessLevel(kAccessConfigurator, &port);
    CDeviceModelState::Current().SetWriteLevelCap(kAccessReadOnly);
    model->LinkDeviceModel();
    EXPECT_TRUE(cfg->TestWriteFlags(kWriteWritable));
    EXPECT_FALSE(settings->FindParam("ActiveSG")->TestWriteFlags(kWriteWritable));
}

TEST_F(DeviceAccessThreads, GroupsHoldingARefreshItemAreReadAgain)
{
    const CParameter& active = *model->FindGroup("Ident")->FindParam("ActiveSG");
    EXPECT_FALSE(model->MarkGroupsUsing(*cfg)); // not in the marker-46 list
    EXPECT_FALSE(model->HasMarkedGroups());
    EXPECT_TRUE(model->MarkGroupsUsing(active));
    EXPECT_FALSE(model->FindGroup("Ident")->IsMarkedForReread()); // the first group never is
    EXPECT_TRUE(settings->IsMarkedForReread());
    EXPECT_FALSE(model->FindGroup("Other")->IsMarkedForReread());
    EXPECT_TRUE(model->HasMarkedGroups());

    relay->SetValue("ActiveSG", 0, "SG2");
    relay->Transcript().Clear();
    EXPECT_TRUE(model->RefreshMarkedGroups(&port, &dlg));
    EXPECT_EQ(settings->FindParam("ActiveSG")->GetValue(0), u"SG2");
    EXPECT_FALSE(settings->IsMarkedForReread());
    EXPECT_FALSE(model->HasMarkedGroups());

    // A group with unwritten changes waits.
    model->MarkGroupsUsing(active);
    cfg->SetValueUtf8(0, "7");
    EXPECT_FALSE(model->HasMarkedGroups());
    relay->Transcript().Clear();
    EXPECT_TRUE(model->RefreshMarkedGroups(&port, &dlg));
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(settings->IsMarkedForReread());
}

TEST_F(DeviceAccessThreads, AMarkedGroupIsReadOnlyOnceItsDrawingLetsThePageGo)
{
    const CParameter& active = *model->FindGroup("Ident")->FindParam("ActiveSG");
    ASSERT_TRUE(model->MarkGroupsUsing(active));
    relay->SetValue("ActiveSG", 0, "SG2");
    // A drawing of the page on another thread; the relay's value changes before it ends, so a
    // read made while it draws would see the old one.
    std::atomic<bool> drawing{false};
    std::thread painter([&] {
        CParamGroup::PageLock page = settings->LockPageForDrawing();
        drawing.store(true);
        platform::SleepMs(300);
        relay->SetValue("ActiveSG", 0, "SG3");
    });
    while (!drawing.load())
        platform::SleepMs(1);
    EXPECT_TRUE(model->RefreshMarkedGroups(&port, &dlg));
    painter.join();
    EXPECT_EQ(settings->FindParam("ActiveSG")->GetValue(0), u"SG3");
    EXPECT_FALSE(settings->IsMarkedForReread());
}

TEST_F(DeviceAccessThreads, TheRecordListIsTheRecordItemsThirdElementOn)
{
    std::u16string text;
    EXPECT_EQ(model->ReadRecordList(&port, &text), 2);
    EXPECT_EQ(text, u"2024-11-03 04:17\r\n2024-11-04 11:02");
    EXPECT_EQ(model->GetRecordCount(), 2);
    EXPECT_FALSE(model->RefreshRecordList(&port));
    relay->SetValue("RecList", 3, "2024-12-01 00:00");
    EXPECT_TRUE(model->RefreshRecordList(&port));
    EXPECT_EQ(model->GetRecordListText(), u"2024-11-03 04:17\r\n2024-12-01 00:00");

    // A model without record items has no list.
    CDevice bare;
    EXPECT_EQ(bare.ReadRecordList(&port, &text), 0);
    EXPECT_EQ(bare.GetRecordCount(), 0);
}

} // namespace
