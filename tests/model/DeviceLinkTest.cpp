// The linking pass on a model built by hand (marker lists, the lock-exempt list under a write
// lock, force flags, twins, record items, the network address), the lookups, and the groups read
// and shown together.

#include "FreshModelState.h"
#include "DeviceTestSupport.h"

namespace {

// An item of `group` with access words, applied as a description would apply them.
CParameter* Item(CParamGroup& group, const std::string& name, const std::string& access = "R CoW",
                 const std::string& value = "1")
{
    CParameter* item = group.AddTextItem(name, "", value, 0);
    item->SetAccessText(access);
    // A plain number range to start with; tests that need a list or choices overwrite this text
    // afterwards.
    item->GetFormatText().SetText(u"RANGE 0 9");
    return item;
}

std::unique_ptr<CParamGroup> MadeGroup(const std::string& name, int32_t type = 0)
{
    auto group = std::make_unique<CParamGroup>();
    group->SetName(name);
    group->SetGroupType(type);
    return group;
}

// Appends to the end of the group, so calls of this and of Item must come in the order the relay
// would list them: a marker applies to what is added after it, up to the next marker.
void Markers(CParamGroup& group, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        group.AddNamedItem(name);
}

class DeviceLink : public ::testing::Test {
protected:
    // Declared before the device, so it is constructed earlier and destroyed later than the model
    // that uses the shared state.
    FreshModelState freshState;

    void SetUp() override
    {
        IHost::SetCurrent(&host);
        // The registry is one instance shared by the whole program, so it is emptied before the
        // types are registered and again in TearDown, and no test sees what another left there.
        CGroupTypeRegistry::Instance().Clear();
        RegisterModelGroupTypes();
    }
    void TearDown() override
    {
        CGroupTypeRegistry::Instance().Clear();
        IHost::SetCurrent(nullptr);
    }
    // The device owns the group. The tests keep the reference while they add further groups, so
    // adding must not move the group objects.
    CParamGroup& NewGroup(const std::string& name, int32_t type = 0)
    {
        return *device.AddGroup(MadeGroup(name, type));
    }

    FakeHost host;
    CDevice device;
};

TEST_F(DeviceLink, MarkerListsNameTheItemsUpToTheNextMarker)
{
    CParamGroup& first = NewGroup("Ident");
    Markers(first, {"45"});
    Item(first, "Lang");
    Item(first, "Units");
    Markers(first, {"46"});
    Item(first, "ActiveSG");
    Markers(first, {"255"});
    device.LinkDeviceModel();
    // Marker "45" opens the list of items that reload the menu, and "46" closes it and opens the
    // list of items that refresh the groups; "255" ends that one. The markers themselves are not
    // in the lists.
    EXPECT_EQ(device.GetMenuReloadNames(), (std::vector<std::string>{"Lang", "Units"}));
    EXPECT_EQ(device.GetGroupRefreshNames(), (std::vector<std::string>{"ActiveSG"}));
    EXPECT_TRUE(device.IsMenuReloadItem("Units"));
    EXPECT_FALSE(device.IsMenuReloadItem("ActiveSG"));
    EXPECT_TRUE(device.IsGroupRefreshItem("ActiveSG"));
    // "Active" is only the beginning of "ActiveSG": names are compared whole.
    EXPECT_FALSE(device.IsGroupRefreshItem("Active"));
}

TEST_F(DeviceLink, UnderTheWriteLockOnlyTheExemptItemsKeepConfiguratorRights)
{
    CParamGroup& first = NewGroup("Ident");
    Markers(first, {"44"});
    Item(first, "WriteLock", "R CoW", "Locked");
    // The value is the list of names, one to a line. The empty line in the middle must not become
    // a name, so two names are expected below.
    CParameter* exempt = Item(first, "LockExempt", "R", "Exempt\r\n\r\nOther");
    exempt->GetFormatText().SetText(u"LIST");
    Markers(first, {"255"});
    CParamGroup& settings = NewGroup("Settings");
    CParameter* listed = Item(settings, "Exempt");
    CParameter* other = Item(settings, "Other");
    CParameter* locked = Item(settings, "Locked");
    // The user's level alone would allow writing; the cap is what takes it away. Both are set
    // before linking because the write flags are worked out there.
    CAccessState::Current().SetLevel(kAccessConfigurator);
    CDeviceModelState::Current().SetWriteLevelCap(kAccessReadOnly);
    device.LinkDeviceModel();
    EXPECT_EQ(device.GetLockExemptList(), (std::vector<std::string>{"Exempt", "Other"}));
    EXPECT_TRUE(listed->TestWriteFlags(kWriteWritable));
    EXPECT_TRUE(other->TestWriteFlags(kWriteWritable));
    EXPECT_FALSE(locked->TestWriteFlags(kWriteWritable));
    // The lock takes away the right to write but leaves the item's own required level as its
    // access words gave it.
    EXPECT_EQ(locked->GetRequiredLevel(), kAccessConfigurator);
    // Without the lock every item is writable again: the next change of level relinks.
    CDeviceModelState::Current().SetWriteLevelCap(kAccessConfigurator);
    // Linking is not called directly here: this call has to bring the flags up to date with the
    // cap raised above.
    device.SetAccessOption(true);
    EXPECT_TRUE(locked->TestWriteFlags(kWriteWritable));
}

TEST_F(DeviceLink, TheLockExemptListKeepsToItsRoom)
{
    CParamGroup& first = NewGroup("Ident");
    Markers(first, {"44"});
    Item(first, "WriteLock");
    // 70 short names take 10 * 6 + 60 * 7 = 480 bytes with their terminators, far below the byte
    // limit, so it is the number of names that stops the list.
    std::string names;
    for (int i = 0; i < 70; ++i)
        names += (i == 0 ? "" : "\r\n") + std::string("Name") + std::to_string(i);
    Item(first, "LockExempt", "R", names);
    device.ReadLockExemptList();
    EXPECT_EQ(device.GetLockExemptList().size(), static_cast<std::size_t>(CDevice::kLockExemptLength));

    // Long names fill the 4096 bytes before 64 of them are there.
    std::string longNames;
    // A name is 199 letters and a digit, 201 bytes with its terminator: 20 names take 4020 bytes,
    // and a 21st would need 4221, more than 4096. Letter and digit together differ for all 40
    // names, so none is a duplicate.
    for (int i = 0; i < 40; ++i)
        longNames += (i == 0 ? "" : "\r\n") + std::string(199, static_cast<char>('a' + i % 26)) + std::to_string(i % 10);
    // Index 2 is "LockExempt", after the marker "44" and "WriteLock".
    first.GetParam(2)->GetValueList().SetText(Utf8ToUtf16(longNames));
    // The second reading replaces the list; if it added to it, the size would not be 20.
    device.ReadLockExemptList();
    EXPECT_EQ(device.GetLockExemptList().size(), 20u); // 20 names of 200 bytes and their terminators
}

TEST_F(DeviceLink, ForceFlagsTwinsRecordItemsAndTheAddress)
{
    CParamGroup& first = NewGroup("Ident");
    CParameter* force = Item(first, "ForceFlag");
    force->GetFormatText().SetText(u"ENUM Off On");
    // Made with write words like the other items, so that the zero write access expected after
    // linking is the work of the linking pass.
    CParameter* stages = Item(first, "BStagesIdList");
    Markers(first, {"25"});
    Item(first, "IpAddr", "R", "10.0.0.7");
    CParamGroup& records = NewGroup("Records");
    // The five names follow marker "24" in the order in which the record getters are checked
    // below.
    Markers(records, {"24"});
    for (const char* name : {"RecInfo", "RecData", "RecClrOld", "RecClrAll", "RecList"})
        Item(records, name);
    Markers(records, {"255", "48"});
    Item(records, "Player");
    Item(records, "RecManualTrig");
    CParamGroup& third = NewGroup("Prot");
    // The same name in three groups makes a chain of twins in the order of the groups: Ident,
    // Records, Prot, with null at both ends.
    CParameter* a1 = Item(first, "Shared");
    CParameter* a2 = Item(records, "Shared");
    CParameter* a3 = Item(third, "Shared");
    CAccessState::Current().SetLevel(kAccessConfigurator);
    device.LinkDeviceModel();
    // The address is not checked after linking alone; it is fetched by this call, which the test
    // repeats after changes to the items.
    device.UpdateIpAddress();

    EXPECT_EQ(stages->GetWriteAccess(), 0u);
    EXPECT_EQ(CDeviceModelState::Current().ForceFlagChoices(), u"ENUM Off On");
    EXPECT_EQ(a1->GetPreviousTwin(), nullptr);
    EXPECT_EQ(a1->GetNextTwin(), a2);
    EXPECT_EQ(a2->GetPreviousTwin(), a1);
    EXPECT_EQ(a2->GetNextTwin(), a3);
    EXPECT_EQ(a3->GetNextTwin(), nullptr);
    EXPECT_EQ(device.GetRecordInfoItem(), "RecInfo");
    EXPECT_EQ(device.GetRecordDataItem(), "RecData");
    EXPECT_EQ(device.GetClearOldestRecordItem(), "RecClrOld");
    EXPECT_EQ(device.GetClearAllRecordsItem(), "RecClrAll");
    EXPECT_EQ(device.GetRecordListItem(), "RecList");
    EXPECT_TRUE(device.AreRecordsAvailable());
    EXPECT_TRUE(device.IsManualTriggerAvailable());
    EXPECT_EQ(device.GetManualTriggerItem(), "RecManualTrig");
    EXPECT_TRUE(device.HasMarker48Item());
    std::string ip;
    ASSERT_TRUE(device.GetIpAddress(ip));
    EXPECT_EQ(ip, "10.0.0.7");

    // Without the marker the item "Ip" gives the address; without either there is none.
    first.FindParam("25")->SetName("Marker");
    device.UpdateIpAddress();
    EXPECT_FALSE(device.GetIpAddress(ip));
    Item(third, "Ip", "R", "10.0.0.8");
    device.UpdateIpAddress();
    ASSERT_TRUE(device.GetIpAddress(ip));
    EXPECT_EQ(ip, "10.0.0.8");
}

TEST_F(DeviceLink, LookupsByNameTypeAndMarker)
{
    CParamGroup& ident = NewGroup("Ident", 34);
    Item(ident, "DeviceName");
    Markers(ident, {"40"});
    Item(ident, "ActiveSignals");
    CParamGroup& matrix = NewGroup("Matrix", 4);
    CParamGroup& valued = NewGroup("Valued");
    // The group was made with type 0, so only its value "16" can make the lookup by type find it.
    valued.SetValue(0, u"16");
    CParamGroup& prot = NewGroup("Prot");
    Item(prot, "Iset");
    Item(prot, "Tset");

    EXPECT_EQ(device.FindGroup("Prot"), &prot);
    EXPECT_EQ(device.FindGroup("prot"), nullptr);
    EXPECT_EQ(device.FindGroupByType(4), &matrix);
    EXPECT_EQ(device.FindGroupByType(16), &valued); // its current value names the type
    // For type 4 the type decides, though no group is called "Other". For type 6, which no group
    // has, the name finds "Prot" in spite of its type 0. For type 5, which no group has either,
    // the matching name is not enough.
    EXPECT_EQ(device.FindGroupKeyed("Other", 4), &matrix);
    EXPECT_EQ(device.FindGroupKeyed("Prot", 6), &prot);
    EXPECT_EQ(device.FindGroupKeyed("Prot", 5), nullptr);
    // The second argument counts on from the item found: 1 gives the next item, "Tset", and 2 runs
    // past the end of the group and gives null. Blanks before the name and the "!" after it do not
    // disturb the search.
    EXPECT_EQ(device.FindParam("Iset", 1)->GetName(), "Tset");
    EXPECT_EQ(device.FindParam("  Iset!", 0)->GetName(), "Iset");
    EXPECT_EQ(device.FindParam("Iset", 2), nullptr);
    EXPECT_EQ(device.FindParamByName(u"  Tset  ")->GetName(), "Tset");
    EXPECT_EQ(device.FindParamByName(std::u16string(33, u'x')), nullptr);
    // Works in the same way from a marker: one place after "40".
    EXPECT_EQ(device.FindCodedParam(40, 1)->GetName(), "ActiveSignals");
    EXPECT_EQ(device.GetMarker40ItemName(), "ActiveSignals");

    prot.SetSelected(true);
    matrix.SetSelected(true);
    std::vector<CParamGroup*> selected;
    // The result counts the selected groups, 2, while the list is held to the limit of 1. Matrix
    // is listed although Prot was selected first, since the order is that of the groups in the
    // model. With no list only the count is given.
    EXPECT_EQ(device.GetSelectedGroups(&selected, 1), 2);
    EXPECT_EQ(selected, std::vector<CParamGroup*>{&matrix});
    EXPECT_EQ(device.GetSelectedGroups(nullptr, 0), 2);
}

TEST_F(DeviceLink, GroupsAreShownReadAndWrittenWithTheirMatrix)
{
    CParamGroup& matrix = NewGroup("Matrix", 4);
    CParamGroup& status = NewGroup("ZC_ProtStatus");
    CParamGroup& bits = NewGroup("Bits", 5);
    CParamGroup& leds16 = NewGroup("Leds16", 16);
    CParamGroup& logic = NewGroup("Logic", 26);
    CParamGroup& leds = NewGroup("ZC_ExtLeds");
    CParamGroup& marked = NewGroup("Marked");
    Markers(marked, {"39"});
    CParamGroup& plain = NewGroup("Plain");
    // Groups that belong with the matrix bring it along, in a fixed order and not that of the
    // model: status comes before the matrix for type 5. "Bits" and "Leds16" are listed themselves
    // only while unread, whereas "Logic", "ZC_ExtLeds" and the group with marker "39" are listed
    // even when read.
    struct Case {
        CParamGroup* group;
        bool unread;
        std::vector<CParamGroup*> linked;
    } const cases[] = {
        {&matrix, false, {&matrix}},
        {&bits, false, {&status, &matrix}},
        {&bits, true, {&status, &matrix, &bits}},
        {&leds16, false, {&matrix}},
        {&leds16, true, {&matrix, &leds16}},
        {&logic, false, {&matrix, &logic}},
        {&leds, false, {&matrix, &leds}},
        {&marked, false, {&matrix, &marked}},
        {&plain, false, {&plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group->GetName());
        // Set for each case because the same group appears both read and unread. "Bits" is left
        // unread by its last case, which is why it is still in the list checked after the loop.
        c.group->SetNotYetRead(c.unread);
        EXPECT_EQ(device.GetLinkedGroups(*c.group), c.linked);
    }
    // A missing group is listed as none.
    device.RemoveGroupAt(status.GetIndex());
    // The null keeps the place of the removed group, so a caller going through the list has to
    // expect it.
    EXPECT_EQ(device.GetLinkedGroups(bits), (std::vector<CParamGroup*>{nullptr, &matrix, &bits}));

    // The set counts as modified when a group of it has changes.
    EXPECT_FALSE(device.IsGroupSetModified(logic));
    // The change is made in the matrix, not in "Logic": it counts for "Logic" because the matrix
    // is in its linked set, and not for "Plain", whose set is itself alone.
    CParameter* cell = Item(matrix, "OMC_1");
    cell->SetRequiredLevel(kAccessConfigurator);
    cell->SetValueUtf8(0, "2");
    EXPECT_TRUE(device.IsGroupSetModified(logic));
    EXPECT_FALSE(device.IsGroupSetModified(plain));
}

TEST_F(DeviceLink, GroupsGoInAtTheirPlaceAndTheComparisonGroupIsMadeOnce)
{
    NewGroup("A");
    NewGroup("C");
    device.InsertGroup(MadeGroup("Head"), 0);
    device.InsertGroup(MadeGroup("B"), 2);
    // A place beyond the end appends. The steps give Head A C, then Head A B C, then End as the
    // last, and the indexes are renumbered to match.
    device.InsertGroup(MadeGroup("End"), 99);
    std::vector<std::string> names;
    for (const auto& group : device.Groups())
        names.push_back(group->GetName() + ":" + std::to_string(group->GetIndex()));
    EXPECT_EQ(names, (std::vector<std::string>{"Head:0", "A:1", "B:2", "C:3", "End:4"}));

    CParamGroup* compare = device.FindOrCreateCompareGroup("Differences", 1000);
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->GetName(), "ZC_SYSTEM");
    EXPECT_EQ(compare->GetGroupType(), 1000);
    EXPECT_EQ(compare->GetDescription(), "Differences");
    EXPECT_EQ(device.GetGroup(device.GetGroupCount() - 1), compare);
    // The existing group of the type is returned as it is, and the new description makes no second
    // one. For type 6 nothing is created and the result is null.
    EXPECT_EQ(device.FindOrCreateCompareGroup("Again", 1000), compare);
    EXPECT_EQ(device.FindOrCreateCompareGroup("Events", 6), nullptr);
}

} // namespace
