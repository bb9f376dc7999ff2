// The device's small commands of writing (its clock, clearing records) and the lookups by marker
// that decide what a write makes read again.

#include "GroupTestSupport.h"

#include <QDateTime>

namespace {

// A group of the named items, as a menu read would make it.
CParamGroup& AddGroup(CDevice& device, const std::string& name, const std::vector<std::string>& items)
{
    auto group = std::make_unique<CParamGroup>();
    group->SetName(name);
    for (const std::string& item : items)
        group->AddNamedItem(item);
    return *device.AddGroup(std::move(group));
}

TEST(DeviceLookups, ItemsAfterMarkersAndTheGroupsThatHoldThem)
{
    CDevice device;
    AddGroup(device, "Ident", {"DeviceName", "Lang"});
    AddGroup(device, "System", {"45", "Lang", "Units", "46", "Ratio", "Curve", "255", "Other"});
    AddGroup(device, "Meas", {"Ratio", "Ia"});
    AddGroup(device, "Prot", {"Curve", "Stage1"});
    AddGroup(device, "Plain", {"Ia"});

    EXPECT_EQ(device.FindCodedParam(46, 2)->GetName(), "Curve");
    EXPECT_EQ(device.FindCodedParam(46, 0)->GetName(), "46");
    EXPECT_EQ(device.FindCodedParam(44, 1), nullptr);
    // A list ends at the next marker.
    device.ReadMarkerLists();
    EXPECT_EQ(device.GetMenuReloadNames(), (std::vector<std::string>{"Lang", "Units"}));
    EXPECT_EQ(device.GetGroupRefreshNames(), (std::vector<std::string>{"Ratio", "Curve"}));
    EXPECT_TRUE(device.IsMenuReloadItem("Units"));
    EXPECT_FALSE(device.IsMenuReloadItem("Ratio"));

    // Every group after the first that holds the item, its own group too.
    EXPECT_TRUE(device.MarkGroupsUsing(*device.FindGroup("Meas")->FindParam("Ratio")));
    std::vector<std::string> marked;
    for (const auto& group : device.Groups()) {
        if (group->IsMarkedForReread())
            marked.push_back(group->GetName());
    }
    EXPECT_EQ(marked, (std::vector<std::string>{"System", "Meas"}));
    EXPECT_FALSE(device.MarkGroupsUsing(*device.FindGroup("Meas")->FindParam("Ia")));
    // Not in the first group either, though it holds Lang.
    EXPECT_FALSE(device.FindGroup("Ident")->IsMarkedForReread());
}

class DeviceCommandsThreads : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        StartRelay(R"({"identity": ["ZOLT 815"], "prompt": "plain", "getWithIndex": "rest", "items": [
            {"name": "Time", "access": "R W", "range": "STRING", "length": 10, "values": ["0:0:0"]},
            {"name": "Date", "access": "R W", "range": "STRING", "length": 12, "values": ["-"]},
            {"name": "DateStyle", "access": "R W", "range": "ENUM Y-M-D D.M.Y M/D/Y Julian", "values": ["D.M.Y"]},
            {"name": "RecClrOld", "access": "R C", "range": "", "values": ["-"]},
            {"name": "RecClrAll", "access": "R", "range": "", "values": ["-"]},
            {"name": "RecList", "access": "R", "range": "RECORDS", "values": ["-", "-", "rec 1", "rec 2"]}]})");
        AddGroup(device, "Records", {"24", "RecInfo", "RecData", "RecClrOld", "RecClrAll", "RecList"});
        device.FindRecorderItems();
        relay->Transcript().Clear();
    }

    CDevice device;
};

TEST_F(DeviceCommandsThreads, TheClockIsSetInTheDevicesDateOrder)
{
    const QDateTime now(QDate(2021, 3, 5), QTime(9, 7, 3));
    const std::pair<const char*, const char*> styles[] = {
        {"Y-M-D", "2021-3-5"}, {"D.M.Y", "5.3.2021"}, {"M/D/Y", "3/5/2021"}};
    for (const auto& [style, date] : styles) {
        SCOPED_TRACE(style);
        ASSERT_TRUE(relay->SetValue("DateStyle", 0, style));
        EXPECT_TRUE(device.SyncDeviceClock(port, now));
        EXPECT_EQ(relay->Value("Time"), "9:7:3");
        EXPECT_EQ(relay->Value("Date"), date);
    }
    // An order the program does not know sets neither the date nor the time.
    ASSERT_TRUE(relay->SetValue("DateStyle", 0, "Julian"));
    ASSERT_TRUE(relay->SetValue("Date", 0, "-"));
    ASSERT_TRUE(relay->SetValue("Time", 0, "-"));
    relay->Transcript().Clear();
    EXPECT_FALSE(device.SyncDeviceClock(port, now));
    EXPECT_EQ(relay->Value("Date"), "-");
    EXPECT_EQ(relay->Value("Time"), "-");
    for (const std::string& command : relay->Transcript().Commands())
        EXPECT_EQ(command.rfind("s ", 0), std::string::npos) << command;
}

TEST_F(DeviceCommandsThreads, RecordsAreClearedOnlyWhenThereAreAny)
{
    device.ClearOldestRecord(port);
    EXPECT_EQ(relay->Value("RecClrOld"), "#1");
    EXPECT_EQ(device.GetClearedRecordCount(), 1);
    EXPECT_EQ(device.GetRecordListText(), u"rec 1\r\nrec 2");

    // The device refuses: the user is told, nothing is counted.
    device.ClearAllRecords(port);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Cannot clear Disturbance Record!\n");
    EXPECT_EQ(host.Messages()[0].caption, "Zoltcfg");
    EXPECT_EQ(host.Messages()[0].icon, SystemIcon::Warning);
    EXPECT_EQ(device.GetClearedRecordCount(), 1);

    // No records: nothing is sent.
    relay->WithDevice([](sim::CSimDevice& d) { d.FindItem("RecList")->values = {"-", "-", ""}; });
    relay->Transcript().Clear();
    device.ClearOldestRecord(port);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"g RecList[2]"}));
    EXPECT_EQ(device.GetClearedRecordCount(), 1);
}

} // namespace
