// The parameter view's routing of the IEC-103 mapping page and the arc-protection unit table: a
// release at a scrolled window point reaches the group at the page point, opens the dialog of
// the line under it and marks the document modified.

#include "app/view/PageRoute.h"
#include "app/view/ParamViewCore.h"

#include "../groups/Iec103TestSupport.h"
#include "FakeDialogHost.h"
#include "ViewDocument.h"

#include "groups/ArcUnitDlg.h"
#include "groups/ArcUnitGroup.h"
#include "groups/Iec103AnalogItemDlg.h"
#include "groups/Iec103DigitalItemDlg.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

// Each test shows one group in a real view core, scrolled down by 40, and clicks in window
// coordinates. A dialog opened by a click is played by the script queued in dialogs.
class SpecialGroupViewTest : public ::testing::Test {
protected:
    template <class Group>
    Group* Show(std::unique_ptr<Group> group)
    {
        // The document's device takes ownership; the pointer returned is the same group in its own
        // type and stays usable for the whole test.
        Group* shown = static_cast<Group*>(document.device.AddGroup(std::move(group)));
        document.current = shown->GetIndex();
        core.SetDocument(&document);
        // The scroll is set after the document is attached and before the draw, so the page is
        // drawn as scrolled. The tests read the page kind and the row positions only after this
        // draw.
        core.View().scroll = {0, 40};
        platform::CRecordingCanvas dc;
        core.OnDraw(dc);
        return shown;
    }
    // The window point of a page point.
    platform::Point Window(int x, int pageY) const { return {x, pageY - 40}; }

    ScopedFakeDialogHost dialogs;
    // The core keeps a pointer to the document, so the document is declared first and destroyed
    // after it.
    CTestViewDocument document;
    CParamViewCore core;
};

} // namespace

TEST_F(SpecialGroupViewTest, AReleaseOnAMappingLineOpensItsDialogAtThatLine)
{
    CIec103Group* mapping = Show(MakeIec103Group(Iec103Mapping()));
    ASSERT_EQ(core.View().pageKind, kGroupTypeIec103);
    ASSERT_EQ(RouteButtonUp(core.View().pageKind), PageRoute::Iec103);

    // The script has to be queued before the click, because the dialog runs to its end inside
    // Iec103Click. Finding 18 in the field shows that the dialog opened on the line with I=018 and
    // not on a neighbour.
    dialogs.Expect<CIec103DigitalItemDlg>([](CIec103DigitalItemDlg& d) {
        EXPECT_EQ(d.ControlState(CIec103DigitalItemDlg::kIdInf)->text, u"18");
        d.UserClick(CIec103DigitalItemDlg::kIdControl);
        d.UserClick(CDialogModel::kIdOk);
    });
    EXPECT_TRUE(core.Iec103Click(Window(150, mapping->GetRowTop(3) + 2)));
    EXPECT_EQ(MappingLines(*mapping)[3], "003: F=160 I=018 T=D E=--- D=0/3");
    EXPECT_EQ(document.modified, 1);

    dialogs.Expect<CIec103AnalogItemDlg>([](CIec103AnalogItemDlg& d) {
        d.UserType(CIec103AnalogItemDlg::kIdInf, u"150");
        d.UserClick(CDialogModel::kIdOk);
    });
    // The analog line is hit 18 below its top and the digital one 2 below, so the row is found
    // from points well apart within it. The typed 150 must come back as I=150.
    EXPECT_TRUE(core.Iec103Click(Window(480, mapping->GetRowTop(6) + 18)));
    EXPECT_EQ(MappingLines(*mapping)[6], "6: F=160 I=150 T=A ASDU=4 D=2/0");

    // The analog "New item" row adds a line; left of the table nothing happens.
    EXPECT_TRUE(core.Iec103Click(Window(30, mapping->GetAnalogNewRowY() + 5)));
    // The index 6 used above was the last of seven lines, and the new one makes eight.
    EXPECT_EQ(MappingLines(*mapping).size(), 8u);
    EXPECT_FALSE(core.Iec103Click(Window(5, mapping->GetRowTop(3) + 2)));
    // Two confirmed dialogs and one added line make three marks; the click at x = 5 returns false
    // and adds none.
    EXPECT_EQ(document.modified, 3);
    // The new row opened no dialog, so only the two scripted ones ran and no script is left over.
    EXPECT_EQ(dialogs.Runs().size(), 2u);
    EXPECT_EQ(dialogs.PendingScripts(), 0u);
}

TEST_F(SpecialGroupViewTest, AReleaseOnAUnitRowOpensTheUnitDialog)
{
    auto made = std::make_unique<CArcUnitGroup>();
    made->SetName("ArcUnits");
    AddRow(*made, "ArcVersion", "Version", "1");
    // Value 0 is blank and the unit sits at value 1, which is why the row top and the value read
    // back below both use index 1. The group finds this row by position, as kUnitItem, so the
    // order of the AddRow calls matters.
    AddRow(*made, "ArcUnitList", "Units",
           ValueLines({"", "1: A=1 W=1.02 H=4 T=0/0 L=1/01 I=1/01 P=3/00 C=LIR SF=0 SL=0 P1=0"}));
    for (const char* name : {"ArcCmd", "ArcBusState", "ArcBusErrors", "ArcScan", "ArcSpare"})
        AddRow(*made, name, name, "0");
    AddRow(*made, "ArcDevices", "Types", ValueLines({"QXM_DEVICES", "0: C=L-R D=QXM-4 sensor unit"}));
    AddRow(*made, "ArcGroups", "Groups", ValueLines({"QXM_GROUPS", "0: D=Group 0", "1: D=Busbar A"}));
    AddRow(*made, "ArcSublocations", "Sublocations", ValueLines({"QXM_SUBLOCATIONS"}));
    AddRow(*made, "ArcScheme20", "Schemes", ValueLines({"QXM_PROT_SCH_20P1", "0: D=Light only"}));
    CArcUnitGroup* units = Show(std::move(made));
    ASSERT_EQ(RouteButtonUp(core.View().pageKind), PageRoute::ArcUnits);

    dialogs.Expect<CArcUnitDlg>([](CArcUnitDlg& d) {
        EXPECT_TRUE(d.ControlState(CArcUnitDlg::kIdGroupL)->enabled);
        EXPECT_FALSE(d.ControlState(CArcUnitDlg::kIdGroupI)->enabled);
        d.UserSelect(CArcUnitDlg::kIdGroupL, 0);
        d.UserClick(CDialogModel::kIdOk);
    });
    EXPECT_TRUE(core.ArcUnitClick(Window(200, units->GetRowTop(1) + 10)));
    EXPECT_EQ(Utf16ToUtf8(units->GetParam(CArcUnitGroup::kUnitItem)->GetValue(1)),
              "1: A=1 W=1.02 H=4 T=0/0 L=1/00 I=1/01 P=3/00 C=L-R SF=0 SL=0 P1=0");
    EXPECT_EQ(document.modified, 1);
    // Above the units: no dialog.
    EXPECT_FALSE(core.ArcUnitClick(Window(200, units->GetRowTop(1) - 1)));
    EXPECT_EQ(dialogs.Runs().size(), 1u);
}
