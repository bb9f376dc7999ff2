// The arc-protection unit group without a relay: its table against a golden call list, the
// references shown in place, the unit dialog's enabling and the line it writes, and clicks that
// name no unit type the lists hold.

#include "../model/GoldenCalls.h"
#include "../model/PageFixtures.h"
#include "FakeDialogHost.h"

#include "common/Utf8.h"
#include "groups/ArcUnitDlg.h"
#include "groups/ArcUnitGroup.h"
#include "model/GroupTypeRegistry.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kUnits = {
    "",
    "1: A=1 W=1.02 H=4 T=0/0 L=1/01 I=1/02 P=3/00 C=LIR SF=0 SL=0 P1=0",
    "2: A=2 W=1.02 H=0 T=0/1 L=1/00 I=1/00 P=3/01 C=--- SF=1 SL=0 P1=0",
    "3: A=5 W=2.00 H=2 T=0/7 L=1/00 I=1/00 P=4/00 C=L-- SF=0 SL=1 P1=2",
};

std::unique_ptr<CArcUnitGroup> MakeArcGroup(const std::vector<std::string>& units = kUnits)
{
    // The order of the rows matters, because items are fetched by position: the list number in a
    // reference is the offset from kFirstListItem. Devices are thus list 0, groups 1, sublocations
    // 2 and the two scheme lists 3 and 4. Each list starts with its own name, and its entries
    // follow from the next line on.
    auto group = std::make_unique<CArcUnitGroup>();
    group->SetName("ArcUnits");
    group->SetDescription("Arc protection units");
    AddRow(*group, "ArcVersion", "Arc unit version", "1");
    AddRow(*group, "ArcUnitList", "Units on the bus", ValueLines(units));
    AddRow(*group, "ArcCmd", "Unit configuration", "-");
    for (const char* name : {"ArcBusState", "ArcBusErrors", "ArcScan", "ArcSpare"})
        AddRow(*group, name, name, "0");
    AddRow(*group, "ArcDevices", "Unit types",
           ValueLines({"QXM_DEVICES", "0: C=LIR D=QXM-4 sensor unit", "1: C=--- D=QXM-0 I/O unit", "2: C=LI- D=QXM-2 current unit"}));
    AddRow(*group, "ArcGroups", "Protection groups", ValueLines({"QXM_GROUPS", "0: D=Group 0", "1: D=Busbar A", "2: D=Busbar B"}));
    AddRow(*group, "ArcSublocations", "Sublocations", ValueLines({"QXM_SUBLOCATIONS", "0: D=Cubicle 1"}));
    AddRow(*group, "ArcScheme20", "Schemes of the 20P1",
           ValueLines({"QXM_PROT_SCH_20P1", "0: D=Light only", "1: D=Light and current"}));
    AddRow(*group, "ArcScheme21", "Schemes of the 21P1", ValueLines({"QXM_PROT_SCH_21P1", "0: D=Selective trip"}));
    return group;
}

// Reads the stored line back as UTF-8, so that it can be compared with the strings the group was
// built from.
std::string UnitLine(const CArcUnitGroup& group, int line)
{
    return Utf16ToUtf8(group.GetParam(CArcUnitGroup::kUnitItem)->GetValue(line));
}

} // namespace

TEST(ArcUnitPage, TheUnitTableAsRecorded)
{
    auto group = MakeArcGroup();
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_TRUE(MatchesGolden(calls, "page-arc-units.txt"));
    EXPECT_EQ(view.pageKind, 53);
    EXPECT_EQ(view.pageWidth, 550);
    EXPECT_EQ(view.pageHeight, 20 * 5 + 110);
    EXPECT_EQ(group->GetRowTop(1), 100);
    EXPECT_EQ(group->GetRowTop(3), 140);
    // No channels, and a type its list does not hold, show as "-".
    EXPECT_TRUE(HasCall(calls, "DrawText 230 120 290 140 0x25 \"-\"")) << calls;
    EXPECT_TRUE(HasCall(calls, "DrawText 300 140 380 160 0x25 \"-\"")) << calls;
}

TEST(ArcUnitPage, ReferencesOutsideTheListsReadShowADash)
{
    struct Case {
        const char* what;
        std::string line;
        std::string type;
    };
    const Case cases[] = {
        {"a list number the group has no item for", "1: A=1 W=1 H=1 T=6/0 L=1/00 I=1/00 P=3/00 C=--- SF=0", "-"},
        {"a list number above 7", "1: A=1 W=1 H=1 T=9/0 L=1/00 I=1/00 P=3/00 C=--- SF=0", "-"},
        {"a negative entry", "1: A=1 W=1 H=1 T=0/-1 L=1/00 I=1/00 P=3/00 C=--- SF=0", "-"},
        {"an entry of another list", "1: A=1 W=1 H=1 T=1/2 L=1/00 I=1/00 P=3/00 C=--- SF=0", "Busbar B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = MakeArcGroup({"", c.line});
        // In the last case T=1/2 picks list 1, the protection groups, and its entry 2, "Busbar B".
        // The type column thus follows whatever list the reference names, not just the device
        // list.
        const std::string calls = RecordPage(*group);
        EXPECT_TRUE(HasCall(calls, "DrawText 300 100 380 120 0x25 \"" + c.type + "\"")) << calls;
    }
    // The table ends at the first line that is not a unit.
    auto group = MakeArcGroup({"", kUnits[1], "2: A=2 W=1.02 H=0 L=1/00", kUnits[3]});
    RecordPage(*group);
    EXPECT_EQ(group->GetRowTop(3), 0);
}

TEST(ArcUnitDialog, TheUnitTypeEnablesTheSchemeControlsAndTheLineIsRewrittenBeforeItsFurtherFields)
{
    ScopedFakeDialogHost dialogs;
    struct Case {
        const char* what;
        int line;
        std::function<void(CArcUnitDlg&)> answer;
        std::string written;
    };
    const Case cases[] = {
        {"a type that allows everything", 1,
         [](CArcUnitDlg& d) {
             // The dialog opens with the line's references resolved: T=0/0 is entry 0 of the
             // devices, H=4 the channels, L=1/01 and I=1/02 the group selections, and P=3/00
             // offers the two schemes of list 3.
             EXPECT_EQ(d.ControlState(CArcUnitDlg::kIdType)->text, u"QXM-4 sensor unit");
             EXPECT_EQ(d.ControlState(CArcUnitDlg::kIdChannels)->text, u"4");
             EXPECT_EQ(d.ControlState(CArcUnitDlg::kIdGroupL)->selection, 1);
             EXPECT_EQ(d.ControlState(CArcUnitDlg::kIdGroupI)->selection, 2);
             EXPECT_EQ(d.ControlState(CArcUnitDlg::kIdScheme)->items.size(), 2u);
             EXPECT_TRUE(d.ControlState(CArcUnitDlg::kIdRelayLatch)->checked);
             d.UserSelect(CArcUnitDlg::kIdGroupL, 2);
             d.UserSelect(CArcUnitDlg::kIdScheme, 1);
             d.UserClick(CArcUnitDlg::kIdRelayLatch);
             d.UserClick(CDialogModel::kIdOk);
         },
         "1: A=1 W=1.02 H=4 T=0/0 L=1/02 I=1/02 P=3/01 C=LI- SF=0 SL=0 P1=0"},
        {"C=---: all four scheme controls disabled, the flags written as dashes", 2,
         [](CArcUnitDlg& d) {
             // Unit 2 has T=0/1, and that device entry has C=---, which allows none of the four
             // controls.
             for (int id : {CArcUnitDlg::kIdGroupL, CArcUnitDlg::kIdGroupI, CArcUnitDlg::kIdScheme, CArcUnitDlg::kIdRelayLatch})
                 EXPECT_FALSE(d.ControlState(id)->enabled) << id;
             d.UserClick(CDialogModel::kIdOk);
         },
         "2: A=2 W=1.02 H=0 T=0/1 L=1/00 I=1/00 P=3/01 C=--- SF=1 SL=0 P1=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = MakeArcGroup();
        RecordPage(*group);
        // The script has to be queued before the click, since the dialog runs inside OnClick. The
        // zero from PendingScripts then proves that the dialog really opened and used it.
        dialogs.Expect<CArcUnitDlg>(c.answer);
        EXPECT_TRUE(group->OnClick(100, group->GetRowTop(c.line) + 10));
        EXPECT_EQ(UnitLine(*group, c.line), c.written);
        EXPECT_EQ(dialogs.PendingScripts(), 0u);
    }
}

TEST(ArcUnitDialog, ALineOutsideTheFormatOrAnEmptyChoiceIsKept)
{
    ScopedFakeDialogHost dialogs;
    // Unit 1 lacks its L field, and unit 2 asks for group 5 where the list ends at 2, which leaves
    // the group box without a selection. Both still get a row and open the dialog, but OK must not
    // rewrite either line.
    const std::vector<std::string> units = {"", "1: A=1 W=1.02 H=4 T=0/0 I=1/02 P=3/00 C=LIR SF=0",
                                            "2: A=2 W=1.02 H=4 T=0/0 L=1/05 I=1/02 P=3/00 C=LIR SF=0"};
    auto group = MakeArcGroup(units);
    RecordPage(*group);
    for (int line : {1, 2}) {
        SCOPED_TRACE(line);
        dialogs.Expect<CArcUnitDlg>([](CArcUnitDlg& d) { d.UserClick(CDialogModel::kIdOk); });
        EXPECT_TRUE(group->OnClick(100, group->GetRowTop(line)));
        EXPECT_EQ(UnitLine(*group, line), units[static_cast<std::size_t>(line)]);
    }
    // The item must not be marked as changed either, as nothing was stored in it.
    EXPECT_FALSE(group->GetParam(CArcUnitGroup::kUnitItem)->TestWriteFlags(kWriteChanged));
}

TEST(ArcUnitDialog, AClickOnAUnitWhoseTypeTheListDoesNotHoldOpensNothing)
{
    ScopedFakeDialogHost dialogs;
    // Entry 7 of three; entry 3 just past them; a list of twenty entries read as nineteen.
    std::vector<std::string> devices = {"QXM_DEVICES"};
    // The entries are numbered 0 to 19 and only the first nineteen are read, so the last one known
    // is 18 and T=0/19 finds nothing.
    for (int n = 0; n < 20; ++n)
        devices.push_back(std::to_string(n) + ": C=LIR D=Type " + std::to_string(n));
    struct Case {
        const char* what;
        std::string line;
        bool longList;
    };
    const Case cases[] = {
        {"an entry past the list", kUnits[3], false},
        {"the entry just past the list", "3: A=5 W=2.00 H=2 T=0/3 L=1/00 I=1/00 P=4/00 C=L-- SF=0", false},
        {"the twentieth entry of a longer list", "3: A=5 W=2.00 H=2 T=0/19 L=1/00 I=1/00 P=4/00 C=L-- SF=0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = MakeArcGroup({"", c.line});
        if (c.longList)
            group->GetParam(CArcUnitGroup::kFirstListItem)->GetValueList().SetText(Utf8ToUtf16(ValueLines(devices)));
        RecordPage(*group);
        EXPECT_FALSE(group->OnClick(100, group->GetRowTop(1) + 5));
    }
    // No script was queued in this test, so an empty run list shows that the refused clicks opened
    // no dialog at all.
    EXPECT_TRUE(dialogs.Runs().empty());
    // Outside the columns, and between the rows, neither.
    auto group = MakeArcGroup();
    RecordPage(*group);
    EXPECT_FALSE(group->OnClick(19, group->GetRowTop(1) + 5));
    // The first row starts at 100, so y = 90 lies above it although x is inside the columns.
    EXPECT_FALSE(group->OnClick(100, 90));
    EXPECT_TRUE(dialogs.Runs().empty());
}

TEST(ArcUnitLists, AListIsReadOnlyUnderItsOwnNameAndAtMostNineteenEntries)
{
    auto group = MakeArcGroup();
    std::vector<ArcListEntry> entries(1);
    // The number 42 is a marker: if the refused read cleared or refilled the vector, it would be
    // gone.
    entries[0].number = 42;
    group->GetParam(CArcUnitGroup::kFirstListItem + 1)->SetValue(0, u"QXM_OTHER");
    group->ReadUnitList(entries, CArcUnitGroup::kGroups);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].number, 42) << "a misnamed list leaves the entries as they were";

    // The line after the name is no entry and must be passed over without using up a place, so
    // "Scheme 0" still comes first.
    std::vector<std::string> long20 = {"QXM_PROT_SCH_20P1", "not an entry"};
    for (int n = 0; n < 25; ++n)
        long20.push_back(std::to_string(n) + ": D=Scheme " + std::to_string(n));
    group->GetParam(CArcUnitGroup::kFirstListItem + 3)->GetValueList().SetText(Utf8ToUtf16(ValueLines(long20)));
    group->ReadUnitList(entries, CArcUnitGroup::kScheme20);
    // Of the 25 schemes offered, 19 are kept, numbered 0 to 18, and an end marker follows them,
    // which makes 20 elements.
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries[0].description, u"Scheme 0");
    EXPECT_EQ(entries[18].number, 18);
    EXPECT_TRUE(entries[19].IsEnd());

    group->ReadUnitList(entries, CArcUnitGroup::kDevices);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[2].allowL && entries[2].allowI && !entries[2].allowR);
}

TEST(ArcUnitGroup, RegistersUnderTypeFiftyThreeAndItsName)
{
    // Registration comes first, as both lookups below depend on it. Type 53 is the same number the
    // drawn page reports as its pageKind.
    RegisterArcUnitGroup();
    EXPECT_NE(dynamic_cast<CArcUnitGroup*>(CGroupTypeRegistry::Instance().MakeForType(53).get()), nullptr);
    EXPECT_NE(dynamic_cast<CArcUnitGroup*>(CGroupTypeRegistry::Instance().MakeForClass("CArcUnitGroup").get()), nullptr);
}
