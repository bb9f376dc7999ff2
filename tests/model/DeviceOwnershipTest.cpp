// Who learns when the model's groups and items go: a reload while a test holds items and a
// view-like observer watches, a rebuilt item table, folding, clearing and the device's own end;
// links into what went (conditions, twins) are dropped. Meant to run clean under AddressSanitizer.

#include "DeviceTestSupport.h"

#include "model/ItemRef.h"

namespace {

constexpr const char* kRelay = R"({
  "identity": ["ZOLT 815"],
  "items": [
    {"name": "DeviceName", "description": "Name", "access": "R CoW", "range": "STRING", "length": 20, "values": ["Feeder"]},
    {"name": "DeviceType", "description": "Type", "access": "R", "range": "STRING", "length": 16, "values": ["ZOLT 815"]},
    {"name": "SerNo", "description": "Serial", "access": "R", "range": "STRING", "length": 16, "values": ["42"]},
    {"name": "pwd", "description": "Password", "access": "W", "range": "STRING", "length": 8, "values": ["****"]},
    {"name": "Iset", "description": "Pick-up", "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20"]},
    {"name": "Tset", "description": "Delay", "access": "R OpW", "range": "RANGE 0.04 300.00", "values": ["0.30"]},
    {"name": "Ia", "description": "Current", "access": "R", "range": "RANGE 0 100000", "values": ["182.4"]},
    {"name": "Ib", "description": "Current L2", "access": "R", "range": "RANGE 0 100000", "values": ["180.1"]}
  ],
  "groups": [
    {"name": "Ident", "title": "Identification", "type": 34, "items": ["DeviceName", "DeviceType", "SerNo", "2", "pwd"]},
    {"name": "Prot", "title": "Protection", "items": ["Iset", "Tset"]},
    {"name": "Meas", "title": "Measurements", "type": 34, "items": ["Ia", "Iset"]},
    {"name": "Tail", "title": "Settings again", "items": ["Tset"]}
  ]
})";

// What a parameter view keeps of the model: the group it shows and the item being edited, and
// what it was told.
class ViewLikeObserver : public IModelObserver {
public:
    void OnItemsRemoved(const CParamGroup& group, const std::vector<const CParameter*>& items) override
    {
        itemsTold += static_cast<int>(items.size());
        if (std::find(items.begin(), items.end(), edited) != items.end())
            edited = nullptr;
        if (&group == shown)
            shownGroupLostItems = true;
    }
    void OnGroupRemoved(const CParamGroup& group) override
    {
        groupsTold.push_back(group.GetName());
        if (&group == shown)
            shown = nullptr;
    }
    void OnModelRelinked() override { ++relinks; }

    const CParamGroup* shown = nullptr;
    const CParameter* edited = nullptr;
    bool shownGroupLostItems = false;
    int itemsTold = 0;
    std::vector<std::string> groupsTold;
    int relinks = 0;
};

class DeviceOwnershipThreads : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartRelay(kRelay);
        ASSERT_TRUE(ReadWholeModel(device, port, &dlg));
    }
    void TearDown() override
    {
        device.RemoveObserver(&view);
        DeviceTest::TearDown();
    }

    CDevice device;
    ViewLikeObserver view;
};

TEST_F(DeviceOwnershipThreads, AReloadWhileAnItemAndAViewHoldTheModelLeavesNothingDangling)
{
    CParamGroup* prot = device.FindGroup("Prot");
    CParameter* iset = prot->FindParam("Iset");
    CParameter* measIset = device.FindGroup("Meas")->FindParam("Iset");
    CParameter* tailTset = device.FindGroup("Tail")->FindParam("Tset");
    ASSERT_EQ(iset->GetNextTwin(), measIset);
    // A condition that points into the group that goes.
    tailTset->SetCondition(prot->FindParam("Tset"), 1);
    CItemRef heldGone(device, iset);
    CItemRef heldKept(device, measIset);
    view.shown = prot;
    view.edited = iset;
    device.AddObserver(&view);
    const uint64_t before = device.Generation();

    relay->WithDevice([](sim::CSimDevice& d) { sim::FindGroup(d, "Prot")->inMenu = false; });
    ASSERT_EQ(device.ReadMenu(&port, true, true, &dlg), 1);
    device.LinkDeviceModel();

    EXPECT_EQ(heldGone.Get(), nullptr);
    EXPECT_EQ(heldKept.Get(), measIset);
    EXPECT_EQ(heldKept.Get()->GetValue(0), u"1.20");
    EXPECT_EQ(view.shown, nullptr);
    EXPECT_EQ(view.edited, nullptr);
    EXPECT_TRUE(view.shownGroupLostItems);
    EXPECT_EQ(view.groupsTold, std::vector<std::string>{"Prot"});
    EXPECT_EQ(view.itemsTold, 2);
    EXPECT_EQ(view.relinks, 1);
    EXPECT_GT(device.Generation(), before);
    EXPECT_EQ(tailTset->GetConditionItem(), nullptr);
    // The twins that stay are a chain of their own.
    EXPECT_EQ(measIset->GetPreviousTwin(), nullptr);
    EXPECT_EQ(tailTset->GetPreviousTwin(), nullptr);
    EXPECT_EQ(device.GetGroupCount(), 3);
}

TEST_F(DeviceOwnershipThreads, ARebuiltItemTableAndFoldedItemsAreReported)
{
    CParamGroup* meas = device.FindGroup("Meas");
    CItemRef oldIa(device, meas->FindParam("Ia"));
    device.AddObserver(&view);
    // The relay's table has another length now: the group's items are made anew.
    relay->WithDevice([](sim::CSimDevice& d) { sim::FindGroup(d, "Meas")->entries = {"Ia", "Ib", "Iset"}; });
    ASSERT_EQ(meas->ReadValues(&port, &dlg, true, 0), 1);
    EXPECT_EQ(oldIa.Get(), nullptr);
    EXPECT_EQ(view.itemsTold, 2);
    EXPECT_EQ(Names(*meas), (std::vector<std::string>{"Ia", "Ib", "Iset"}));
    // The new items are linked again with the rest of the model.
    EXPECT_EQ(meas->FindParam("Iset")->GetPreviousTwin(), device.FindGroup("Prot")->FindParam("Iset"));

    CParamGroup* tail = device.FindGroup("Tail");
    CParameter* folded = tail->AddTextItem("Tset[1]", "", " 0.50 ", 0);
    CItemRef heldFolded(device, folded);
    EXPECT_TRUE(device.FoldIndexedItems());
    EXPECT_EQ(heldFolded.Get(), nullptr);
    EXPECT_EQ(tail->FindParam("Tset")->GetValue(1), u"0.50");
}

TEST_F(DeviceOwnershipThreads, ClearingAndTheDevicesEndLeaveNoHolderBehind)
{
    CItemRef held(device, device.FindGroup("Prot")->FindParam("Tset"));
    device.AddObserver(&view);
    device.Clear();
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(device.GetGroupCount(), 0);
    EXPECT_EQ(view.groupsTold, (std::vector<std::string>{"Tail", "Meas", "Prot", "Ident"}));
    EXPECT_EQ(CAccessState::Current().Level(), 0);
    EXPECT_TRUE(device.GetDeviceName().empty());

    // A holder that outlives its device lets go of it.
    auto shortLived = std::make_unique<CDevice>();
    CParamGroup* group = shortLived->AddGroup(Group("G"));
    auto ref = std::make_unique<CItemRef>(*shortLived, group->AddNamedItem("Item"));
    EXPECT_NE(ref->Get(), nullptr);
    shortLived.reset();
    EXPECT_EQ(ref->Get(), nullptr);
    ref.reset();
}

} // namespace
