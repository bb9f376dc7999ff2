// The rules that work on a read group's items, and the item list itself: lookups, the items that
// the comparison adds, and deleting items without leaving a pointer to them behind.

#include "GroupTestSupport.h"

#include "model/Device.h"

namespace {

// A group of items by name, each with the given current values (one text per element).
std::unique_ptr<CParamGroup> GroupOf(std::initializer_list<std::pair<const char*, std::u16string>> items)
{
    // Both value lists get the same text, so every item starts unchanged. A test that needs a
    // difference writes to one list afterwards.
    auto group = std::make_unique<CParamGroup>();
    for (const auto& [name, values] : items) {
        CParameter* item = group->AddNamedItem(name);
        item->GetValueList().SetText(values);
        item->GetDeviceValueList().SetText(values);
    }
    return group;
}

// "Io[1]" becomes element 1 of "Io", "Io[2]" element 2, and the folded items leave the group.
TEST(GroupRules, IndexedItemsFoldIntoTheItemInFrontOfThem)
{
    auto group = GroupOf({{"Io", u"1"}, {"Io[1]", u" 2 "}, {"Io[2]", u"3"}, {"[1]x", u"4"}, {"U", u"5"}});
    // Makes the two lists of one item differ, to show that each list is folded into its own
    // counterpart. The blanks around the 2 are dropped on the way.
    group->GetParam(2)->GetDeviceValueList().SetText(u"old");
    EXPECT_TRUE(group->FoldIndexedItems());
    // "[1]x" has its index first.
    EXPECT_EQ(Names(*group), (std::vector<std::string>{"Io", "[1]x", "U"}));
    EXPECT_EQ(group->GetParam(0)->GetValueList().GetText(), u"1\r\n2\r\n3");
    EXPECT_EQ(group->GetParam(0)->GetDeviceValueList().GetText(), u"1\r\n2\r\nold");

    // A pass that folds nothing ends the folding: "[2]" waits for a "[1]" that never comes.
    auto gap = GroupOf({{"U", u"5"}, {"U[2]", u"6"}});
    // U has one element, so the next to fold would be index 1. Index 2 would leave a hole, so it
    // stays an item, and that is no failure.
    EXPECT_TRUE(gap->FoldIndexedItems());
    EXPECT_EQ(Names(*gap), (std::vector<std::string>{"U", "U[2]"}));

    // An indexed item at the head has nothing in front to fold into. This is the case that returns
    // false, with both items kept.
    auto first = GroupOf({{"Io[1]", u"1"}, {"Io", u"2"}});
    EXPECT_FALSE(first->FoldIndexedItems());
    EXPECT_EQ(first->GetItemCount(), 2);
}

// Items are pointed to from other groups, from their own group and from the setting-group record.
// Each of these has to be cleared or relinked when the item goes.
TEST(GroupRules, DeletedItemsLeaveNoPointerBehind)
{
    CDevice device;
    CParamGroup* first = device.AddGroup(GroupOf({{"Cond", u"1"}, {"Io", u"1"}, {"Io[1]", u"2"}}));
    CParamGroup* second = device.AddGroup(GroupOf({{"Io[1]", u"9"}, {"X", u"0"}}));
    CParamGroup* third = device.AddGroup(GroupOf({{"Io[1]", u"8"}}));
    // Chains the three "Io[1]" items across the groups in group order: first, second, third.
    device.LinkTwinParams();
    // Valid only until the fold below, which deletes this item.
    CParameter* folded = first->GetParam(2);
    ASSERT_EQ(folded->GetNextTwin(), second->GetParam(0));
    // A condition shared into another group, the page's active column and the setting group.
    second->GetParam(1)->SetCondition(first->GetParam(0), 1);
    first->SetActiveColumnItem(first->GetParam(0));
    first->TabWidths()[3] = 145;

    // The fold removes the head of the twin chain. The second group's item becomes the new head
    // and keeps its link to the third.
    EXPECT_TRUE(first->FoldIndexedItems());
    EXPECT_EQ(second->GetParam(0)->GetPreviousTwin(), nullptr);
    EXPECT_EQ(second->GetParam(0)->GetNextTwin(), third->GetParam(0));
    EXPECT_EQ(third->GetParam(0)->GetPreviousTwin(), second->GetParam(0));

    first->DeleteItems();
    // The condition is held by an item of another group, so deleting has to reach beyond the group
    // itself.
    EXPECT_EQ(second->GetParam(1)->GetConditionItem(), nullptr);
    EXPECT_EQ(first->GetActiveColumnItem(), nullptr);
    EXPECT_EQ(first->TabWidths()[3], 0);

    CParamGroup settings;
    for (const char* name : {"Enable_1x", "SGrpDI_1", "SGrpAct_1", "Delay_10", "Stat2_10"})
        settings.AddNamedItem(name);
    // Builds the setting-group record from the five items; without this step there would be
    // nothing for DeleteItems to drop.
    settings.ApplyInfoValue(nullptr, "", false);
    ASSERT_NE(settings.GetSettingGroupItems(), nullptr);
    settings.DeleteItems();
    EXPECT_EQ(settings.GetSettingGroupItems(), nullptr);
}

// The record exists when all five items are found. SGrpAct_1 is then disabled if SGrpDI_1 names an
// input: "DI1" disables it and "-" does not. With four items there is no record, so even "DI1" has
// no effect.
TEST(GroupRules, TheSettingGroupRule)
{
    struct Case {
        const char* name;
        std::vector<const char*> items;
        const char* digitalInput;
        bool record;
        bool activeEnabled;
    } const cases[] = {
        {"a digital input selects the group", {"Enable_1", "SGrpDI_1", "SGrpAct_1", "Delay_10", "Stat2_10"}, "DI1", true, false},
        {"no input", {"Enable_1", "SGrpDI_1", "SGrpAct_1", "Delay_10", "Stat2_10"}, "-", true, true},
        {"four of the five", {"Enable_1", "SGrpDI_1", "SGrpAct_1", "Stat2_10"}, "DI1", false, true},
        {"Delay_1 is too short to count", {"Enable_1", "SGrpDI_1", "SGrpAct_1", "Delay_1", "Stat2_10"}, "DI1", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamGroup group;
        for (const char* name : c.items)
            group.AddNamedItem(name)->SetValue(0, name == std::string("SGrpDI_1") ? Utf8ToUtf16(c.digitalInput) : u"x");
        EXPECT_EQ(group.FindSettingGroupItems() != nullptr, c.record);
        EXPECT_EQ(group.ApplyInfoValue(nullptr, "", false), 1);
        EXPECT_EQ(group.IsItemEnabled(*group.FindParam("SGrpAct_1")), c.activeEnabled);
        // The rule touches SGrpAct_1 alone; the other items stay enabled in each case.
        for (const auto& item : group.Items()) {
            if (item->GetName() != "SGrpAct_1") {
                EXPECT_TRUE(group.IsItemEnabled(*item)) << item->GetName();
            }
        }
    }
}

// A delay item hides when no stage is definite and none is blank; a curve item hides when every
// stage is definite. "Inv, Def" therefore keeps Delay_1 visible, and "Def, Inv" keeps K1_1
// visible.
TEST(GroupRules, DelayItemsHideWithTheirDelayType)
{
    struct Case {
        const char* name;
        const char* item;
        // The item's length gives the number of stages. With 0 there is no definite stage to be
        // found, so the delay item hides.
        int length;
        std::u16string delayTypes;  // the DelayType item's elements, choices Def Inv Ext
        bool hidden;
    } const cases[] = {
        {"every stage not definite", "Delay_1", 2, u"Inv\r\nExt", true},
        {"one stage definite", "Delay_1", 2, u"Inv\r\nDef", false},
        {"a blank stage", "Delay_1", 2, u"Inv\r\n ", false},
        {"no stage", "Delay_1", 0, u"Inv", true},
        {"a curve item, every stage definite", "Tp_1", 2, u"Def\r\nDef", true},
        {"a curve item, one stage inverse", "K1_1", 2, u"Def\r\nInv", false},
        {"an item of another name", "Other", 2, u"Inv\r\nExt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamGroup group;
        CParameter* delayType = group.AddNamedItem("DelayType");
        delayType->GetFormatText().SetText(u"ENUM Def Inv Ext");
        delayType->ParseTypeKeyword();
        delayType->GetValueList().SetText(c.delayTypes);
        const bool curve = std::string(c.item).starts_with("Tp_") || std::string(c.item).starts_with("K1_");
        // Puts a curve item two places behind DelayType, while a delay item follows it directly.
        if (curve)
            group.AddNamedItem("Between");
        CParameter* item = group.AddNamedItem(c.item);
        item->SetLength(c.length);
        // The second argument is the item's own index, here that of the last one added.
        EXPECT_EQ(group.IsDelayItemHidden(*item, group.GetItemCount() - 1), c.hidden);
    }
}

TEST(GroupRules, ChoiceMasksComeFromTheBlockAfterMarker41)
{
    // The order matters: marker 41, the masks, the selector, then the items they apply to.
    auto group = GroupOf({{"A", u"0"}, {"41", u""}, {"Masks", u"7\r\n3\r\n5"}, {"Selector", u"Two\r\nThree"}, {"Target", u"x"}});
    group->GetParam(2)->GetFormatText().SetText(u"SET a b c");
    CParameter* selector = group->GetParam(3);
    selector->GetFormatText().SetText(u"ENUM One Two Three");
    selector->ParseTypeKeyword();
    int32_t result = 0;
    // Element 0 of the selector is "Two", choice 1 of the list, so the mask is element 1 of "7, 3,
    // 5", which is 3. Element 1 is "Three" and leads to 5.
    EXPECT_EQ(group->GetChoiceMask(*group->GetParam(4), result, 0), u"SET a b c");
    EXPECT_EQ(result, 3);
    EXPECT_EQ(group->GetChoiceMask(*group->GetParam(4), result, 1), u"SET a b c");
    EXPECT_EQ(result, 5);
    // A stands in front of the marker, so no block applies to it and the result is set to -1.
    EXPECT_EQ(group->GetChoiceMask(*group->GetParam(0), result, 0), std::nullopt);
    EXPECT_EQ(result, -1);
    auto shortBlock = GroupOf({{"41", u""}, {"Masks", u"7"}, {"Selector", u"One"}});
    EXPECT_EQ(shortBlock->GetChoiceMask(*shortBlock->GetParam(1), result, 0), std::nullopt);
}

// The expected sections follow the markers in front of an item: 8 holds for B, 14 sets C to 0, 34
// leaves the 17 before it in force for D, and 255 sets E to 0. A occurs twice, and the one behind
// marker 12 counts.
TEST(GroupRules, SectionsOfTheOutputMatrix)
{
    auto group = GroupOf({{"A", u""}, {"8", u""}, {"B", u""}, {"14", u""}, {"C", u""}, {"17", u""}, {"34", u""},
                          {"D", u""}, {"255", u""}, {"E", u""}, {"12", u""}, {"A", u""}});
    struct Case {
        const char* name;
        int32_t section;
    } const cases[] = {{"A", 12}, {"B", 8}, {"C", 0}, {"D", 17}, {"E", 0}, {"Nowhere", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(group->GetItemSection(c.name), c.section) << c.name;
}

TEST(GroupRules, AttributesAppliedAgainAfterAChangeOfLevel)
{
    const FreshAccessState freshState;
    for (const int32_t type : {0, 4}) {
        SCOPED_TRACE(type);
        CParamGroup group;
        group.SetGroupType(type);
        for (const char* name : {"12", "A", "B", "C", "D"}) {
            CParameter* item = group.AddNamedItem(name);
            item->ResetFlags();
            // Marks the items as already described, as they would be after a normal read.
            item->ClearReadFlags(kReadDescriptionPending);
            item->SetAccessText("R OpW");
        }
        group.SetStructureChanged(true);
        CAccessState::Current().SetLevel(kAccessOperator);
        group.ReapplyAttributes(nullptr);
        EXPECT_FALSE(group.IsStructureChanged());
        EXPECT_EQ(group.GetParam(0)->GetWriteAccess(), 0u);
        EXPECT_TRUE(group.GetParam(1)->TestWriteFlags(kWriteWritable));
        // Marker 12 keeps the items behind it out of write-all, though they stay writable one by
        // one.
        EXPECT_FALSE(group.GetParam(1)->TestWriteFlags(kWriteInWriteAll));
        // The output matrix starts again with code 0 at its fourth item.
        EXPECT_EQ(group.GetParam(3)->TestWriteFlags(kWriteInWriteAll), type == 4);
        CAccessState::Current().SetLevel(kAccessUser);
        group.ReapplyAttributes(nullptr);
        // Applying again also has to take flags away: the lower level must not keep the write
        // access of the higher one.
        EXPECT_FALSE(group.GetParam(1)->TestWriteFlags(kWriteWritable));
    }
}

TEST(GroupRules, SameNamedItemsShareTheFirstGroupsAttributes)
{
    auto group = GroupOf({{"A", u""}, {"B", u""}, {"A", u""}, {"9", u""}});
    CParameter first;
    first.SetName("A");
    first.SetWriteFlags(kWriteWritable | kWriteGranted);
    first.SetFormatFlags(kTypeShared);
    for (const auto& item : group->Items())
        item->SetWriteFlags(kWriteWritable | kWriteWithChanges);
    group->ShareAttributesFrom(first);
    // Only write flags that both sides have survive: the item loses kWriteWithChanges and does not
    // gain kWriteGranted. The format flag is passed on, and each item named A is treated alike.
    EXPECT_EQ(group->GetParam(0)->GetWriteAccess(), uint32_t{kWriteWritable});
    EXPECT_EQ(group->GetParam(2)->GetWriteAccess(), uint32_t{kWriteWritable});
    EXPECT_TRUE(group->GetParam(2)->TestFormatFlags(kTypeShared));
    EXPECT_EQ(group->GetParam(1)->GetWriteAccess(), uint32_t{kWriteWritable | kWriteWithChanges});
}

TEST(GroupRules, LookupsAndChanges)
{
    auto group = GroupOf({{"Alpha", u"1"}, {"Beta", u"2"}, {"12", u"x"}, {"Gamma", u"3"}});
    EXPECT_EQ(group->FindParam("Beta"), group->GetParam(1));
    EXPECT_EQ(group->FindParam(" (Beta)\r\n"), group->GetParam(1));
    // The number is an offset from the item found: Beta is at index 1, so 2 leads to Gamma at 3,
    // while 3 and -2 run off either end and give null.
    EXPECT_EQ(group->FindParam("Beta", 2), group->GetParam(3));
    EXPECT_EQ(group->FindParam("Beta", 3), nullptr);
    EXPECT_EQ(group->FindParam("Beta", -2), nullptr);
    EXPECT_EQ(group->FindParam("..."), nullptr);
    EXPECT_EQ(group->FindParam(std::string(33, 'B')), nullptr);
    EXPECT_EQ(group->GetParam(4), nullptr);
    EXPECT_EQ(group->GetParam(-1), nullptr);

    // Only items that ask for a login level count as changes; a marker never changes.
    EXPECT_FALSE(group->HasChanges());
    group->GetParam(2)->SetValue(0, u"y");
    EXPECT_FALSE(group->IsAnyValueChanged());
    group->GetParam(0)->SetValue(0, u"5");
    EXPECT_TRUE(group->IsAnyValueChanged());
    EXPECT_FALSE(group->HasChanges());
    group->GetParam(0)->SetRequiredLevel(kAccessOperator);
    EXPECT_TRUE(group->HasChanges());
}

TEST(GroupRules, TextItemsForTheComparison)
{
    // Stands before the first call, so that it catches the message about the long name below.
    ScopedFakeHost host;
    CParamGroup group;
    CParameter* row = group.AddTextItem("Iset", "Pick-up", "0\t1.20\t1.30\r\n1\t4.00\t4.10", kTypeTabbedRows);
    EXPECT_EQ(row->GetName(), "Iset");
    EXPECT_EQ(row->GetDescription(), "Pick-up");
    EXPECT_EQ(row->GetValueList().GetText(), u"0\t1.20\t1.30\r\n1\t4.00\t4.10");
    // Line breaks separate elements and tabs do not, so two rows of three columns make two
    // elements.
    EXPECT_EQ(row->GetElementCount(), 2);
    EXPECT_EQ(row->GetLength(), 2);
    EXPECT_TRUE(row->TestFormatFlags(kTypeTabbedRows));
    // A name of 32 characters is refused with a message, yet the item is still added, with an
    // empty name.
    EXPECT_EQ(group.AddTextItem(std::string(32, 'x'), "", "", 0)->GetName(), "");
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Too long ID(8)");
    EXPECT_EQ(group.AddNamedItem("  Name \r\n")->GetName(), "Name");
}

} // namespace
