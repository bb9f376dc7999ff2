// A group drawn as a page: recorded drawings of small groups against golden call lists, the
// colours of values, sections and the bar above the first row, the rules that end a page or
// leave items out, paged printing, and the row tables of a group larger than they used to be.

#include "FreshModelState.h"
#include "PageFixtures.h"

#include "GoldenCalls.h"

#include "common/Utf8.h"
#include "model/Device.h"
#include "model/DeviceModelState.h"

#include <gtest/gtest.h>

#include <functional>

using platform::Colour;

namespace {

// The appended newline pins the end of the recorded call, so a line that carries on after the
// given text does not match. The start is not pinned: a match may begin in the middle of a line.
bool Has(const std::string& calls, const std::string& line)
{
    return calls.find(line + "\n") != std::string::npos;
}

// The quotes are part of the search text, so "Item 1" is not found inside a longer text such as
// "Item 10".
std::string Name(const std::string& text) { return "\"" + text + "\""; }

class GroupPage : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member is set up before a test
    // body runs and torn down after it. Tests below change CDeviceModelState::Current().
    FreshDeviceModelState freshState;
};

} // namespace

TEST_F(GroupPage, PlainRowsAsRecorded)
{
    // The same text is given to the AutoReclose item as its format text below; the two have to
    // agree for the item to count as a two-choice switch.
    CDeviceModelState::Current().SetForceFlagChoices(u"ENUM Off On");
    auto group = MakeGroup("Prot", "Overcurrent protection");
    AddRow(*group, "Stage1Pickup", "Pick-up of stage 1", "1.20", "xIn");
    CParameter& changed = AddRow(*group, "Stage1Delay", "Operate delay", "0.35", "s");
    // A value takes the changed colour only when it differs from the device value and the item
    // also carries kWriteChanged, so both are set here: 0.35 in the tool against 0.30 in the
    // device.
    changed.GetDeviceValueList().SetText(u"0.30");
    changed.SetWriteFlags(kWriteChanged);
    AddRow(*group, "TripCount", "Trips since reset", "17", "", 0, false);
    AddRow(*group, "Hdr", "Reclosing", "", "", kTypeSectionHeading);
    CParameter& marked = AddRow(*group, "ArTime", "Dead times of the shots", "0.5\r\n15.0", "s");
    // Elements count from 0 and are separated by a line break in the value, so mark 1 falls on
    // "15.0" and leaves "0.5" unmarked.
    marked.SetErrorMark(1);
    AddRow(*group, "LastTrip", "Cause of the last trip", "Stage 2 L1 L3 and earth");
    // Sixteen characters, one more than fit beside a unit, so the value is cut to its first 12
    // characters and three dots.
    AddRow(*group, "Code", "Long value beside a unit", "ABCDEFGHIJKLMNOP", "x");
    CParameter& toggle = AddRow(*group, "AutoReclose", "Auto-reclosing", "On");
    toggle.SetTypeKeyword("ENUM");
    toggle.GetFormatText().SetText(u"ENUM Off On");

    EXPECT_TRUE(MatchesGolden(RecordPage(*group), "page-plain.txt"));
}

TEST_F(GroupPage, TabbedRowsAsRecorded)
{
    auto group = MakeGroup("ZC_SYSTEM", "Comparison");
    group->SetTabWidths({30, 145, 145});
    AddRow(*group, "Head", "Setting", "#\tTool\tDevice", "", kTypeSectionHeading | kTypeTabbedRows);
    AddRow(*group, "SYS", "Pick-up of stage 1", "0\t1.20\t1.30", "", kTypeTabbedRows);
    // One item with two elements: the line break parts the elements and the tabs part the cells
    // within each, giving two lines of three cells.
    AddRow(*group, "SYS", "Dead times", "0\t0.5\t0.6\r\n1\t15.0\t20.0", "", kTypeTabbedRows);

    EXPECT_TRUE(MatchesGolden(RecordPage(*group), "page-tabbed.txt"));
}

TEST_F(GroupPage, TabWidthsAreSetAndClearedWithTheItems)
{
    // A local group rather than one from MakeGroup, as only the widths and a single row matter
    // here.
    CParamGroup group;
    group.SetTabWidths({30, 145, 145});
    EXPECT_EQ(group.TabWidths()[0], 30);
    EXPECT_EQ(group.TabWidths()[2], 145);
    // Only three widths were given; the entry after them reads as 0 and gives the fourth cell
    // below its zero width.
    EXPECT_EQ(group.TabWidths()[3], 0);
    // A tabbed row draws its cells with them, centred, each after the one before.
    AddRow(group, "SYS", "Row", "a\tb\tc\td", "", kTypeTabbedRows);
    // The cells start at x 180 and each adds its width: 180 + 30 = 210, 210 + 145 = 355, 355 + 145
    // = 500. The fourth cell has width 0, so its left and right edges are both 500, yet it is
    // still drawn.
    const std::string calls = RecordPage(group);
    EXPECT_TRUE(Has(calls, "DrawText 180 60 210 80 0x21 \"a\"")) << calls;
    EXPECT_TRUE(Has(calls, "DrawText 210 60 355 80 0x21 \"b\"")) << calls;
    EXPECT_TRUE(Has(calls, "DrawText 355 60 500 80 0x21 \"c\"")) << calls;
    EXPECT_TRUE(Has(calls, "DrawText 500 60 500 80 0x21 \"d\"")) << calls;
    // Deleting the items also resets the widths, so a group filled again has to be given them
    // anew.
    group.DeleteItems();
    EXPECT_EQ(group.TabWidths()[1], 0);
}

TEST_F(GroupPage, ValueColoursByAccessMarkAndChange)
{
    const Colour grey{88, 88, 88}, yellow{255, 255, 0}, red{255, 0, 0}, black{0, 0, 0};
    struct Case {
        const char* name;
        std::function<void(CParameter&)> prepare;
        // Index of the element whose colour is asked for, or -1 for the item as a whole.
        int element;
        Colour expected;
    };
    // Changes the second element from 2 to 9 and flags the item, which meets both conditions for
    // red. Element 0 still agrees with the device and stays black although the flag belongs to the
    // whole item.
    const auto changeElement1 = [](CParameter& p) {
        p.SetValue(1, u"9");
        p.SetWriteFlags(kWriteChanged);
    };
    // The cases fix an order of precedence: a value that cannot be written is grey whatever else
    // is set, then an error mark gives yellow, then a flagged difference gives red, and the rest
    // is black.
    const Case cases[] = {
        {"not writable, even when changed and marked",
         [](CParameter& p) {
             p.ClearWriteFlags(kWriteWritable);
             p.SetWriteFlags(kWriteChanged);
             p.SetErrorMark(0);
         },
         0, grey},
        {"the element holds the error mark", [](CParameter& p) { p.SetErrorMark(1); }, 1, yellow},
        {"the other element of a marked item", [](CParameter& p) { p.SetErrorMark(1); }, 0, black},
        {"any element marked, for the whole item", [](CParameter& p) { p.SetErrorMark(1); }, -1, yellow},
        {"differs but not flagged changed", [](CParameter& p) { p.SetValue(1, u"9"); }, 1, black},
        {"changed element", changeElement1, 1, red},
        {"unchanged element of a changed item", changeElement1, 0, black},
        {"changed item as a whole", changeElement1, -1, red},
        {"flagged changed, agreeing again", [](CParameter& p) { p.SetWriteFlags(kWriteChanged); }, -1, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters its item, so group and item are built afresh to keep flags and marks
        // from reaching the next case.
        CParamGroup group;
        CParameter& item = AddRow(group, "Item", "Item", "1\r\n2");
        c.prepare(item);
        EXPECT_EQ(item.GetValueColor(c.element), c.expected);
    }
}

TEST_F(GroupPage, SectionsAndTheBarAboveTheFirstRow)
{
    // The bar above row 0 (row -1) and the bar of a new section at row r are chords whose
    // bounding boxes begin at y 20r + 69.
    const std::string barAboveFirst = "Chord 10 49 32 71 32 59 10 59";
    struct Case {
        const char* name;
        std::string firstName;
        bool barAbove;
    };
    // The name of the first item alone decides about the bar; the second item is the same in each
    // case.
    const Case firstItems[] = {
        {"an ordinary item", "Item", true},
        {"marker 58", "58", true},
        {"marker 25", "25", true},
        {"marker 10", "10", true},
        {"another marker", "12", false},
    };
    for (const Case& c : firstItems) {
        SCOPED_TRACE(c.name);
        auto group = MakeGroup("G", "Group");
        AddRow(*group, c.firstName, "First", "1");
        AddRow(*group, "Next", "Next", "2");
        EXPECT_EQ(Has(RecordPage(*group), barAboveFirst), c.barAbove);
    }

    // A section start on item 1 opens nothing; on item 2 it draws an empty bar and a row.
    auto group = MakeGroup("G", "Group");
    AddRow(*group, "A", "A", "1");
    AddRow(*group, "B", "B", "2", "", kTypeNewSection);
    AddRow(*group, "C", "C", "3", "", kTypeNewSection);
    const std::string calls = RecordPage(*group);
    // Row 1 would have its bar at y 20 * 1 + 69 = 89. The search stops after the y value, so a
    // chord of any width there would fail the test.
    EXPECT_FALSE(calls.find("Chord 10 89 ") != std::string::npos) << calls;
    // The bar takes row 2, at y 20 * 2 + 69 = 109, and pushes item C down to row 3, whose top is
    // 20 * 3 + 60 = 120.
    EXPECT_TRUE(calls.find("Chord 10 109 ") != std::string::npos) << calls;
    EXPECT_EQ(group->GetRowTop(1), 80);
    EXPECT_EQ(group->GetRowTop(2), 120);
    // Printed, the new section leaves its bar out but still takes its row.
    PageViewState printing;
    printing.printing = true;
    const std::string printed = RecordPage(*group, printing);
    EXPECT_TRUE(Has(printed, "TextOut 20 120 \"C\"")) << printed;
    // This also covers the bar above the first row, which the ordinary item A would get on screen.
    EXPECT_EQ(printed.find("Chord"), std::string::npos);
}

TEST_F(GroupPage, ItemsLeftOutAndTheEndOfAPage)
{
    struct Case {
        const char* name;
        uint32_t flags;
        std::string itemName;
        bool itemDrawn;
        bool nextDrawn;
    };
    // The "Last" row tells the two outcomes apart: an item that is merely left out lets it
    // through, while one that ends the page takes it away too.
    const Case cases[] = {
        {"flag 0x100 ends the page", kTypePageEndsBefore, "X", false, false},
        {"flag 0x20 is not drawn", kTypeNotDrawn, "X", false, true},
        {"flag 0x200 is not drawn", kTypeEventNotDrawn, "X", false, true},
        {"a marker item is not drawn", 0, "17", false, true},
        {"an ordinary item", 0, "X", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = MakeGroup("G", "Group");
        AddRow(*group, "First", "First", "1");
        AddRow(*group, c.itemName, "Middle", "2", "", c.flags);
        AddRow(*group, "Last", "Last", "3");
        const std::string calls = RecordPage(*group);
        EXPECT_EQ(calls.find(Name("Middle")) != std::string::npos, c.itemDrawn) << calls;
        EXPECT_EQ(calls.find(Name("Last")) != std::string::npos, c.nextDrawn) << calls;
    }
}

TEST_F(GroupPage, TwoChoiceIconsAndLongValues)
{
    // Needed for the icons: the items below use this very text as their format text.
    CDeviceModelState::Current().SetForceFlagChoices(u"ENUM Off On");
    struct Case {
        const char* name;
        std::string value;
        std::string unit;
        bool printing;
        std::string expected; // a call of the value's row, or empty for none of icon and text
    };
    const Case cases[] = {
        {"second choice: the on switch", "On", "", false, "DrawIcon 395 52 \"toggle on\" 32 32"},
        {"first choice: the off switch", "Off", "", false, "DrawIcon 395 52 \"toggle off\" 32 32"},
        {"neither choice: no icon", "Maybe", "", false, ""},
        {"printed: the text", "On", "", true, "DrawText 180 60 420 80 0x8022 \"On \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = MakeGroup("G", "Group");
        CParameter& item = AddRow(*group, "Flag", "Flag", c.value, c.unit);
        item.SetTypeKeyword("ENUM");
        item.GetFormatText().SetText(u"ENUM Off On");
        PageViewState view;
        view.printing = c.printing;
        const std::string calls = RecordPage(*group, view);
        // A value that is neither choice yields no icon and does not fall back to text. Value text
        // starts at x 180, so the second search would catch it whatever its other coordinates.
        if (c.expected.empty()) {
            EXPECT_EQ(calls.find("DrawIcon"), std::string::npos) << calls;
            EXPECT_EQ(calls.find("DrawText 180"), std::string::npos) << calls;
        } else {
            EXPECT_TRUE(Has(calls, c.expected)) << calls;
        }
    }

    // The printing field is not read by the loop over these cases; they are all drawn on screen.
    // Each expected text ends in a space that the drawing adds after the value.
    const Case texts[] = {
        {"15 characters stay", "ABCDEFGHIJKLMNO", "x", false, "DrawText 180 60 420 80 0x8022 \"ABCDEFGHIJKLMNO \""},
        {"16 beside a unit are cut", "ABCDEFGHIJKLMNOP", "x", false, "DrawText 180 60 420 80 0x8022 \"ABCDEFGHIJKL... \""},
        {"16 without a unit take its room", "ABCDEFGHIJKLMNOP", "", false,
         "DrawText 180 60 470 80 0x8022 \"ABCDEFGHIJKLMNOP \""},
        {"quotes around a value go", "\"IEC NI\"", "", false, "DrawText 180 60 420 80 0x8022 \"IEC NI \""},
    };
    for (const Case& c : texts) {
        SCOPED_TRACE(c.name);
        auto group = MakeGroup("G", "Group");
        AddRow(*group, "Text", "Text", c.value, c.unit);
        const std::string calls = RecordPage(*group);
        EXPECT_TRUE(Has(calls, c.expected)) << calls;
    }
}

TEST_F(GroupPage, PrintedInPagesThatEndBeforeAPageBreak)
{
    auto group = MakeGroup("G", "Group");
    for (int i = 0; i < 6; ++i)
        AddRow(*group, "I" + std::to_string(i), "Item " + std::to_string(i), "1", "", i == 2 || i == 4 ? uint32_t{kTypePrintPageBreak} : 0u);
    // One view serves all the runs on purpose: each drawing leaves in printContinuationRow the
    // item at which the next one starts.
    PageViewState view;
    view.printing = true;
    struct Run {
        std::string first, last;
        int continuation;
    };
    // Items 2 and 4 carry the break. The first page stops before item 2 and leaves 2; the second
    // starts there without being stopped by that item's own break and leaves 4; the third reaches
    // the end and leaves 0.
    const Run runs[] = {{"Item 0", "Item 1", 2}, {"Item 2", "Item 3", 4}, {"Item 4", "Item 5", 0}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.first);
        const std::string calls = RecordPage(*group, view);
        // Every page starts at the first row.
        EXPECT_TRUE(Has(calls, "TextOut 20 60 " + Name(run.first))) << calls;
        EXPECT_TRUE(Has(calls, "TextOut 20 80 " + Name(run.last))) << calls;
        // Two items fill the rows at y 60 and 80, so anything at 100 would be a third item on the
        // page.
        EXPECT_EQ(calls.find("TextOut 20 100"), std::string::npos) << calls;
        EXPECT_EQ(view.printContinuationRow, run.continuation);
    }
    // On screen the page breaks are ordinary rows.
    PageViewState screen;
    // A leftover continuation row must not affect a screen drawing: item 5 still lands at 20 * 5 +
    // 60 = 160, counted from item 0, and the value is reset to 0.
    screen.printContinuationRow = 4;
    EXPECT_TRUE(Has(RecordPage(*group, screen), "TextOut 20 160 \"Item 5\""));
    EXPECT_EQ(screen.printContinuationRow, 0);
}

TEST_F(GroupPage, RowTablesHoldEveryItemOfALargeGroup)
{
    auto group = MakeGroup("Big", "Many rows");
    constexpr int kItems = 620;
    for (int i = 0; i < kItems; ++i)
        AddRow(*group, "I" + std::to_string(i), "Item " + std::to_string(i), std::to_string(i));
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    // The last item has index 619, so its top is 20 * 619 + 60 = 12440.
    EXPECT_TRUE(Has(calls, "TextOut 20 12440 \"Item 619\""));
    EXPECT_EQ(group->GetRowTableSize(), kItems);
    EXPECT_EQ(group->GetRowTop(610), 20 * 610 + 60);
    EXPECT_EQ(view.pageHeight, 20 * kItems + 110);
    // Starts at -1 so that the 0 expected below can only come from the lookup itself.
    int element = -1;
    // The point lies 10 below the top of row 610, halfway down the 20 high row, and x 300 is
    // inside the value column.
    EXPECT_EQ(group->ParamFromPoint(300, 20 * 610 + 70, element), group->GetParam(610));
    EXPECT_EQ(element, 0);
    // Outside the tables nothing is read or written.
    group->SetRowTop(kItems, 5);
    // Cell indexes run from 0 to kCellsPerRow - 1, so this is the first one outside, just as
    // kItems is the first row outside.
    group->SetCellEdge(3, CParamGroup::kCellsPerRow, 5);
    EXPECT_EQ(group->GetRowTop(kItems), 0);
    EXPECT_EQ(group->GetRowTop(-1), 0);
    EXPECT_EQ(group->GetCellEdge(3, CParamGroup::kCellsPerRow), 0);
}

TEST_F(GroupPage, TitleEmptyAndUnreadGroupsAndTheNote)
{
    auto group = MakeGroup("G", "Group title");
    group->SetTitleSuffix("(2/3)");
    group->SetTitleOrigin(100, 40);
    PageViewState view;
    std::string calls = RecordPage(*group, view);
    // The title is drawn 10 right of and 5 below its origin, with three spaces between title and
    // suffix.
    EXPECT_TRUE(Has(calls, "TextOut 110 45 \"Group title   (2/3)\"")) << calls;
    // The group has no items yet, so a two-line message takes the places of rows 0 and 1.
    EXPECT_TRUE(Has(calls, "TextOut 20 60 \"This ZOLTCFG version does not\"")) << calls;
    EXPECT_TRUE(Has(calls, "TextOut 20 80 \"support this feature.\"")) << calls;
    EXPECT_EQ(view.pageKind, 0);

    AddRow(*group, "A", "Row", "1");
    group->SetNotYetRead(true);
    calls = RecordPage(*group);
    EXPECT_TRUE(Has(calls, "TextOut 110 45 \"Group title   (2/3)\""));
    // The title is still drawn but no item is; the word "Row" occurs only in the item's
    // description, so finding it would mean a row was drawn.
    EXPECT_EQ(calls.find("Row"), std::string::npos);

    // A device asked to draw an unread group asks for the read instead.
    CDevice device;
    // The device takes ownership here, so group is empty from now on and must not be used again.
    device.AddGroup(std::move(group));
    int asked = 0;
    // The callback holds a reference to the local counter, so the view must not be drawn with
    // after the counter has gone.
    view.requestFlaggedGroupsRead = [&] { ++asked; };
    platform::CRecordingCanvas dc;
    PageContext page{dc, view};
    // Asking for the read counts as success although nothing is drawn, as the empty call list
    // below confirms.
    EXPECT_TRUE(device.DrawGroup(0, page));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dc.Calls().empty());
    // The device holds one group, so 201 and -1 are both outside its range; such an index also
    // returns true and leaves the canvas untouched.
    EXPECT_TRUE(device.DrawGroup(201, page));
    EXPECT_TRUE(device.DrawGroup(-1, page));
    EXPECT_TRUE(dc.Calls().empty());

    // The note of the programmable stages, only offline and on screen.
    auto stages = MakeGroup("PS", "PROGRAMMABLE STAGE 1");
    AddRow(*stages, "A", "Row", "1");
    // Begins inside the recorded call, after the rectangle, so the check does not depend on where
    // the note is placed.
    const std::string note = "0x10 \"Note: The units/reference values";
    EXPECT_NE(RecordPage(*stages).find(note), std::string::npos) << RecordPage(*stages);
    // Same group as before; only the connected flag differs, so the missing note can be put down
    // to it.
    PageViewState online;
    online.connected = true;
    EXPECT_EQ(RecordPage(*stages, online).find(note), std::string::npos);
}
