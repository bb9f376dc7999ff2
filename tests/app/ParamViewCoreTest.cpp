// The parameter view's logic without its window: where the mouse input of each page kind goes,
// the wheel and the right-button drag, a click on the plain rows and on a matrix page, the page
// drawn scrolled into the off-screen page, and the printed sheets with their scale.

#include "app/view/PageScroll.h"
#include "app/view/ParamViewCore.h"
#include "app/view/RightDrag.h"

#include "../groups/MatrixPageFixture.h"
#include "../model/GoldenCalls.h"
#include "../model/PageFixtures.h"
#include "ViewDocument.h"

#include "common/Utf8.h"
#include "model/ParamDisplayItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

using platform::CRecordingCanvas;

namespace {

// A group of every kind of row the plain click meets, as the current group of a document.
class ViewCoreTest : public ::testing::Test {
protected:
    // Lays the rows out 20 pixels apart from y 60, one line per element, so the click tests can
    // name page points. The multi-line items push the later ones down: "Times" fills 80 to 139,
    // which puts the heading at 140 and the bit list at 160. An added or longer row shifts each
    // row below it and the points the tests click.
    void SetUp() override
    {
        auto group = MakeGroup("Prot", "Overcurrent protection");
        AddRow(*group, "Pickup", "Pick-up", "1.20", "xIn");          // row 0: y 60
        AddRow(*group, "Times", "Dead times", "0.5\r\n15.0\r\n30.0"); // rows 1-3: y 80
        AddRow(*group, "Hdr", "Section", "", "", kTypeSectionHeading); // row 4
        // Row 5, y 160: the list's titles, then its entries at y 180 (element 3) and 200 (4).
        AddRow(*group, "Bits", "Bit list", ";\r\nT:Entry\r\nU:x\r\nA\r\nL0001:Trip", "", kTypeBitList);
        AddRow(*group, "Bars", "Level", "1\r\n2", "", kTypeLevelBars);  // row 8: y 220 (one row)
        document.device.AddGroup(std::move(group));
        core.SetDocument(&document);
        Draw();
    }

    // The canvas is thrown away. The drawing is run for the view state it leaves in the core, so
    // the tests click on a page that has been drawn once, as in the window.
    void Draw()
    {
        CRecordingCanvas dc;
        core.OnDraw(dc);
    }

    CParamGroup& Group() { return *document.device.Groups()[0]; }

    // Declared before the core, which is given its address in SetUp, so it is destroyed after the
    // core.
    CTestViewDocument document;
    CParamViewCore core;
};

// Records the points it is handed and takes a click only below y 1000. The fixture's rows end far
// above that, so a taken click also proves that the scroll offset was added before the item was
// asked.
class TakingDisplayItem : public CParamDisplayItem {
public:
    bool OnClick(int x, int y) override
    {
        clicks.push_back({x, y});
        return y > 1000;
    }
    int GetParamCount() const override { return 1; }
    std::vector<platform::Point> clicks;
};

} // namespace

// Checks the three routing functions against one table. Only kinds 26 and 28 react to a press, and
// a mouse move must go wherever the press goes, so the down column serves for both.
TEST(PageRoute, MouseInputByPageKind)
{
    struct Case {
        int32_t kind;
        PageRoute up, down;
    };
    const Case cases[] = {
        {0, PageRoute::Plain, PageRoute::Nothing},           {4, PageRoute::MatrixOutputs, PageRoute::Nothing},
        {5, PageRoute::MatrixBits, PageRoute::Nothing},      {16, PageRoute::MatrixSixteen, PageRoute::Nothing},
        {10, PageRoute::Nothing, PageRoute::Nothing},        {19, PageRoute::Nothing, PageRoute::Nothing},
        {26, PageRoute::Logic, PageRoute::Logic},            {28, PageRoute::Mimic, PageRoute::Mimic},
        {31, PageRoute::Iec103, PageRoute::Nothing},         {53, PageRoute::ArcUnits, PageRoute::Nothing},
        {34, PageRoute::Plain, PageRoute::Nothing},          {1000, PageRoute::Plain, PageRoute::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(RouteButtonUp(c.kind), c.up);
        EXPECT_EQ(RouteButtonDown(c.kind), c.down);
        EXPECT_EQ(RouteMouseMove(c.kind), c.down);
    }
}

// The new position is the old one less half the delta, held between 0 and page less client. At 100
// a delta of -120 gives 160. At 580 a delta of -240 would give 700, but 1000 - 400 stops it at
// 600. For -7 the half is -3, hence 103. A page 20 pixels larger than the client stays at 0, while
// at 21 pixels the wheel can move it the full 21.
TEST(PageScroll, WheelMovesHalfTheDeltaWithinTheBar)
{
    struct Case {
        const char* name;
        int position, delta, page, client, expected;
    };
    const Case cases[] = {
        {"a notch down", 100, -120, 1000, 400, 160},
        {"a notch up", 100, 120, 1000, 400, 40},
        {"stops at the top", 20, 120, 1000, 400, 0},
        {"stops at the bottom", 580, -240, 1000, 400, 600},
        {"an odd delta rounds towards zero", 100, -7, 1000, 400, 103},
        {"no bar within 20 pixels", 0, -120, 420, 400, 0},
        {"a bar beyond them", 0, -120, 421, 400, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageScroll::AfterWheel(c.position, c.delta, c.page, c.client), c.expected);
    }
}

// Drives one drag through its whole life, so the order of the moves matters: each starts from the
// positions and the mouse point the one before it left.
TEST(PageScroll, RightDragFollowsTheMouseAndGoesOnFromAnEnd)
{
    CRightDrag drag;
    int h = 50, v = 100;
    drag.Move(10, 10, 2000, 2000, 500, 400, h, v);
    EXPECT_EQ(h, 50) << "not dragging";
    // The drag starts at mouse point (100, 50). The next move goes 10 pixels each way, so h
    // becomes 50 + 10 * 3 = 80 and v becomes 100 + 10 * 6 = 160.
    drag.Begin(h, v, 100, 50);
    // Three pixels across and six down per pixel the mouse moves.
    drag.Move(110, 60, 2000, 2000, 500, 400, h, v);
    EXPECT_EQ(h, 80);
    EXPECT_EQ(v, 160);
    // Past the top the page stops, and turning back moves it at once.
    drag.Move(110, 20, 2000, 2000, 500, 400, h, v);
    EXPECT_EQ(v, 0);
    drag.Move(110, 21, 2000, 2000, 500, 400, h, v);
    // The move to y 20 asked for 160 - 40 * 6 = -80 and stopped at 0. One pixel back gives 6 only
    // because distance counts from the last mouse point. Measured from the start of the drag it
    // would be 100 - 29 * 6, still above the top.
    EXPECT_EQ(v, 6);
    // An axis without a bar stays.
    drag.Move(300, 21, 510, 2000, 500, 400, h, v);
    // The page is 510 wide in a client of 500, and an excess of 10 is within the 20 pixels that
    // get no bar. The 190 pixels the mouse moved across are therefore ignored.
    EXPECT_EQ(h, 80);
    drag.End();
    drag.Move(0, 0, 2000, 2000, 500, 400, h, v);
    EXPECT_EQ(v, 6);
}

TEST_F(ViewCoreTest, PlainClicksOpenTheManualOrAnEditorOrNothing)
{
    using Kind = PageClick::Kind;
    // The page point is window plus scroll, while the editor's place is expected in window
    // coordinates. For Nothing the other expected fields are fillers, and for OpenManual only the
    // item is compared.
    struct Case {
        const char* name;
        platform::Point scroll, window;
        Kind kind;
        int item, element, right, top;
    };
    // The editor opens with its right edge at page x 420 and its top 5 above the clicked line.
    // Unscrolled, the line at y 60 gives 420 and 55; scrolled by (100, 40) it gives 320 and 15.
    // Scrolled by 56 the top would be 55 - 56 = -1, outside the window, so that click does
    // nothing.
    const Case cases[] = {
        {"on a description: the manual", {0, 0}, {30, 70}, Kind::OpenManual, 0, 0, 0, 0},
        {"on a value: its editor", {0, 0}, {300, 70}, Kind::BeginEdit, 0, 0, 420, 55},
        {"right of the value column", {0, 0}, {450, 70}, Kind::Nothing, 0, 0, 0, 0},
        {"the second line below a multi-line item", {0, 0}, {300, 130}, Kind::BeginEdit, 1, 2, 420, 115},
        {"the first line below it", {0, 0}, {300, 110}, Kind::BeginEdit, 1, 1, 420, 95},
        {"below it but right of the page", {0, 0}, {480, 130}, Kind::Nothing, 0, 0, 0, 0},
        {"level bars keep their lines", {0, 0}, {300, 250}, Kind::Nothing, 0, 0, 0, 0},
        {"scrolled: the same value", {100, 40}, {200, 30}, Kind::BeginEdit, 0, 0, 320, 15},
        {"scrolled: the manual left of page x 180", {100, 40}, {70, 30}, Kind::OpenManual, 0, 0, 0, 0},
        {"a row at the window's top edge", {0, 56}, {300, 10}, Kind::Nothing, 0, 0, 0, 0},
        {"a bit list's label (element 2 + 2) is no value", {0, 0}, {300, 210}, Kind::Nothing, 0, 0, 0, 0},
        {"a bit list's entry (element 1 + 2)", {0, 0}, {300, 190}, Kind::BeginEdit, 3, 3, 420, 175},
        {"above the page", {0, 0}, {300, 20}, Kind::Nothing, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The core is shared by all cases, so each must set its own scroll or it would inherit the
        // previous one.
        core.View().scroll = c.scroll;
        const PageClick click = core.PlainClick(c.window);
        EXPECT_EQ(click.kind, c.kind);
        // A wrong kind has already been reported by the expectation above, which does not stop the
        // loop. Going on would compare fields that do not belong to the kind returned.
        if (c.kind == Kind::Nothing || click.kind != c.kind)
            continue;
        EXPECT_EQ(click.item, Group().GetParam(c.item));
        if (c.kind == Kind::BeginEdit) {
            EXPECT_EQ(click.element, c.element);
            EXPECT_EQ(click.editorRightX, c.right);
            EXPECT_EQ(click.editorTopY, c.top);
        }
    }
}

TEST_F(ViewCoreTest, ClicksWithoutAGroupAndOnDisabledItemsAndDisplayItems)
{
    CParamGroup& group = Group();
    // A display item that takes the click wins over the rows.
    auto display = std::make_unique<TakingDisplayItem>();
    // The raw pointer is taken before the move, because the parameter owns the item afterwards. It
    // stays usable while the group lives in the document.
    TakingDisplayItem* taking = display.get();
    group.GetParam(2)->SetDisplayItem(std::move(display));
    core.View().scroll = {5, 900};
    const PageClick click = core.PlainClick({300, 200});
    EXPECT_EQ(click.kind, PageClick::Kind::DisplayItem);
    EXPECT_EQ(click.displayItem, taking);
    ASSERT_EQ(taking->clicks.size(), 1u);
    // The item gets the page point, not the window point: 300 + 5 and 200 + 900.
    EXPECT_EQ(taking->clicks[0], (platform::Point{305, 1100}));

    // The document has one group, so index 7 names none and the click must end quietly.
    document.current = 7;
    EXPECT_EQ(core.PlainClick({300, 70}).kind, PageClick::Kind::Nothing);
    document.hasModel = false;
    document.current = 0;
    EXPECT_EQ(core.PlainClick({300, 70}).kind, PageClick::Kind::Nothing);
}

// Paints a page taller than its client twice, first freely and then while another thread holds the
// page lock. The second paint must neither wait for the lock nor touch the canvas or the stored
// page height, and must report that it has to be repeated.
TEST_F(ViewCoreTest, ALongGroupScrolledIntoTheOffScreenPage)
{
    CTestViewDocument longDocument;
    auto group = MakeGroup("Meas", "Measurements");
    for (int i = 0; i < 12; ++i)
        AddRow(*group, "M" + std::to_string(i), "Measurement " + std::to_string(i), std::to_string(i * 10), "A",
               0, false);
    longDocument.device.AddGroup(std::move(group));
    CParamViewCore view;
    view.SetDocument(&longDocument);
    view.View().scroll = {0, 120};
    view.View().client = {0, 0, 400, 100};
    CRecordingCanvas memory;
    const CParamViewCore::PaintResult result = view.Paint(memory, {0, 0, 400, 100});
    EXPECT_TRUE(result.extentChanged);
    EXPECT_FALSE(result.drawAgain);
    // Twelve rows of 20 plus a fixed 110 make 350, more than the client's 100. That leaves room
    // for the scroll of 120.
    EXPECT_EQ(view.View().pageHeight, 20 * 12 + 110);
    EXPECT_TRUE(MatchesGolden(memory.Text(), "page-long-scrolled.txt"));

    // While a read holds the group's page the picture stays as it was, and is asked for again.
    std::latch held(1), release(1);
    // Two latches fix the order: the main thread paints only after the reader has tried for the
    // lock, and the reader keeps it until the paint has returned. The lock object is released when
    // the lambda ends.
    std::thread reader([&] {
        const CParamGroup::PageLock lock = longDocument.device.Groups()[0]->TryPageLock();
        held.count_down();
        release.wait();
    });
    held.wait();
    CRecordingCanvas busy;
    const CParamViewCore::PaintResult waiting = view.Paint(busy, {0, 0, 400, 100});
    // The reader is let go and joined before anything is checked. A thread still joinable at its
    // destruction would end the whole test program.
    release.count_down();
    reader.join();
    EXPECT_TRUE(waiting.drawAgain);
    EXPECT_FALSE(waiting.extentChanged);
    EXPECT_TRUE(busy.Calls().empty());
    EXPECT_EQ(view.View().pageHeight, 20 * 12 + 110);
}

// The scale is the smaller of the width and height ratios, with the page counted as at least 1000
// x 1300. For the wide page 5000 / 2000 = 2.5 beats 13000 / 1300 = 10. For the tall one 100 units
// for the header join the height, so 5100 / 5100 gives 1.0.
TEST(ParamViewPrinting, ScaleOfThePage)
{
    struct Case {
        const char* name;
        platform::Size resolution;
        int width, height;
        double scale;
    };
    const Case cases[] = {
        {"a small page fits 1000 x 1300", {5000, 6500}, 520, 300, 5.0},
        {"a wide page fits its width", {5000, 13000}, 2000, 300, 2.5},
        {"a tall page fits its height", {10000, 5100}, 520, 5000, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(CParamViewCore::PrintScale(c.resolution, c.width, c.height), c.scale);
    }
}

namespace {

// Keeps one recording canvas per sheet. Held through pointers, a canvas stays in place when the
// list grows, so a reference handed out earlier remains valid.
class CRecordedSheets : public IPrintTarget {
public:
    // The first sheet exists from the start, so Canvas() never meets an empty list. The printing
    // code must therefore ask for a new page only between sheets, or the counts in the tests would
    // be one too high.
    CRecordedSheets() { NewPage(); }
    platform::CCanvas& Canvas() override { return *sheets.back(); }
    platform::Size Resolution() const override { return {5000, 6500}; }
    bool NewPage() override
    {
        sheets.push_back(std::make_unique<CRecordingCanvas>());
        return true;
    }
    std::vector<std::unique_ptr<CRecordingCanvas>> sheets;
};

} // namespace

// Items 2 and 4 carry the page break flag, and each starts a sheet instead of ending one. Five
// items therefore print as 0-1, 2-3 and 4.
TEST(ParamViewPrinting, OneSheetPerPrintedPageWithTheHeaderAbove)
{
    CTestViewDocument document;
    auto group = MakeGroup("G", "Printed group");
    for (int i = 0; i < 5; ++i)
        AddRow(*group, "I" + std::to_string(i), "Item " + std::to_string(i), "1", "",
               i == 2 || i == 4 ? uint32_t{kTypePrintPageBreak} : 0u);
    document.device.AddGroup(std::move(group));
    CParamViewCore core;
    core.SetDocument(&document);
    CRecordedSheets target;
    int captions = 0;
    // The callback draws the header and must run once for each sheet, before the page's own origin
    // is set, so that it lands at the top of the sheet.
    const int sheets = core.PrintCurrentGroup(target, [&](platform::CCanvas& dc) {
        ++captions;
        dc.TextOut({20, 5}, u"Header");
    });
    EXPECT_EQ(sheets, 3);
    EXPECT_EQ(captions, 3);
    ASSERT_EQ(target.sheets.size(), 3u);
    const std::vector<std::string> firsts = {"Item 0", "Item 2", "Item 4"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string calls = target.sheets[i]->Text();
        // Scale 5: the header at the sheet's top, the page 100 logical units lower.
        const std::string mapping = "SetMapMode isotropic\nSetWindowExt 1000 1000\nSetViewportExt 5000 5000\n";
        EXPECT_NE(calls.find(mapping + "TextOut 20 5 \"Header\"\n"), std::string::npos) << calls;
        EXPECT_NE(calls.find("SetViewportOrg 175 550\n"), std::string::npos) << calls;
        // The first row of each sheet is back at y 60, so rows are placed anew per sheet and do
        // not run on down the page.
        EXPECT_NE(calls.find("TextOut 20 60 \"" + firsts[i] + "\""), std::string::npos) << calls;
        // Printed pages have no bands or bars.
        EXPECT_EQ(calls.find("Rectangle"), std::string::npos);
    }
    // The core also draws the screen, so the printing state has to be cleared, or the next drawing
    // would still be a printed one.
    EXPECT_FALSE(core.View().printing);
    EXPECT_EQ(core.View().printContinuationRow, 0);
}

namespace {

// What a recorded sheet shows of the page: its scale (viewport extent per 1000), where the page
// starts and the lowest page y that any text reaches.
struct SheetLayout {
    int extent = 0;
    int originY = 0;
    int bottom = 0;
};

// Reads the layout back from the recorded text. A later extent or origin replaces an earlier one,
// so the result holds the last mapping set. DrawText gives its bottom edge as the fourth number.
// TextOut gives only a top, so one row of 20 is added.
SheetLayout ReadSheet(const std::vector<std::string>& calls)
{
    SheetLayout sheet;
    for (const std::string& call : calls) {
        int a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(call.c_str(), "SetViewportExt %d %d", &a, &b) == 2)
            sheet.extent = a;
        else if (std::sscanf(call.c_str(), "SetViewportOrg %d %d", &a, &b) == 2)
            sheet.originY = b;
        else if (std::sscanf(call.c_str(), "DrawText %d %d %d %d", &a, &b, &c, &d) == 4)
            sheet.bottom = std::max(sheet.bottom, d);
        else if (std::sscanf(call.c_str(), "TextOut %d %d", &a, &b) == 2)
            sheet.bottom = std::max(sheet.bottom, b + 20);
    }
    return sheet;
}

} // namespace

TEST(ParamViewPrinting, ALongGroupGoesOntoAsManySheetsAsItNeedsEachWhole)
{
    struct Case {
        const char* name;
        int items;
        int tallItem;  // an item of ten elements, or -1
        std::vector<std::string> firsts;
        std::vector<bool> shortScale;  // the sheet keeps the scale of a one-sheet group (5)
    };
    const Case cases[] = {
        {"rows of one line", 130, -1, {"Item 0", "Item 54", "Item 108"}, {true, true, true}},
        {"an item of ten lines that starts near a sheet's end stays whole", 70, 50, {"Item 0", "Item 51"},
         {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestViewDocument document;
        auto group = MakeGroup("G", "Output relays");
        for (int i = 0; i < c.items; ++i)
            AddRow(*group, "I" + std::to_string(i), "Item " + std::to_string(i),
                   i == c.tallItem ? "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9" : "1");
        document.device.AddGroup(std::move(group));
        CParamViewCore core;
        core.SetDocument(&document);
        CRecordedSheets target;
        // Printing without a header callback must work too. The count is asserted, not just
        // expected, because the loop below indexes the expected lists by sheet.
        ASSERT_EQ(core.PrintCurrentGroup(target, {}), static_cast<int>(c.firsts.size()));
        ASSERT_EQ(target.sheets.size(), c.firsts.size());
        std::string all;
        for (size_t i = 0; i < target.sheets.size(); ++i) {
            SCOPED_TRACE(i);
            const std::string calls = target.sheets[i]->Text();
            all += calls;
            EXPECT_NE(calls.find("TextOut 20 60 \"" + c.firsts[i] + "\""), std::string::npos) << calls;
            const SheetLayout sheet = ReadSheet(target.sheets[i]->Calls());
            EXPECT_EQ(sheet.extent == 5000, c.shortScale[i]) << sheet.extent;
            // Nothing falls off the sheet's 6500 device rows.
            EXPECT_LE(sheet.originY + static_cast<int64_t>(sheet.extent) * sheet.bottom / 1000, 6500);
        }
        // Each item must appear exactly once over all sheets, so none is lost or repeated at a
        // sheet's end. The closing quote in the search text keeps "Item 1" from matching "Item
        // 10".
        for (int i = 0; i < c.items; ++i) {
            const std::string text = "\"Item " + std::to_string(i) + "\"";
            size_t count = 0;
            for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
                ++count;
            EXPECT_EQ(count, 1u) << text;
        }
        EXPECT_EQ(core.View().printSheetRows, 0);
        EXPECT_EQ(core.View().printContinuationRow, 0);
    }
}

namespace {

// The small device of the matrix pages as the view's document, its type-4 page current.
class CMatrixViewDocument : public IParamViewDocument {
public:
    explicit CMatrixViewDocument(int extraRows = 0) : pages(extraRows) {}
    // The interface wants a writable device from a const method, while the pages are a member and
    // so const here. Casting is valid because the tests create the document as a non-const object.
    CDevice* GetDevice() const override { return const_cast<CDevice*>(&pages.device); }
    int GetCurrentGroupIndex() const override { return pages.matrix->GetIndex(); }
    void SetModified() override { ++modified; }
    void TouchUserActivity() override {}

    MatrixPages pages;
    int modified = 0;
};

} // namespace

// The page is drawn scrolled by 20 before the column and row positions are read. Clicking at
// centre - 20 in the window then means centre on the page.
TEST(ParamViewMatrixPages, AClickReachesTheCellAtTheScrolledPagePointAndMarksTheDocument)
{
    CMatrixViewDocument document;
    CParamViewCore core;
    core.SetDocument(&document);
    core.View().scroll = {0, 20};
    CRecordingCanvas dc;
    ASSERT_TRUE(core.OnDraw(dc));
    EXPECT_EQ(core.View().pageKind, COutputMatrixGroup::kMatrixType);
    COutputMatrixGroup& matrix = *document.pages.matrix;
    CParameter& tripB = document.pages.Row("OMC_TripB");
    const int32_t centre = RowCentre(matrix, tripB);
    const std::optional<int32_t> t2 = matrix.ColumnPositions()[1];
    ASSERT_NE(centre, 0);
    ASSERT_TRUE(t2.has_value());
    // Trip A's neighbour row is remembered as text, to show that the click changes only the row it
    // hits.
    const std::string startA = Utf16ToUtf8(document.pages.Row("OMC_StartA").GetValueList().GetText());

    // Trip B's relay T2 was removed: the click connects it again.
    EXPECT_TRUE(core.MatrixPageClick({*t2, centre - 20}));
    EXPECT_EQ(tripB.GetValueInt(1), 3);
    EXPECT_EQ(Utf16ToUtf8(document.pages.Row("OMC_StartA").GetValueList().GetText()), startA);
    // The document is marked once for the click that changed a cell. The later miss must leave the
    // count at 1.
    EXPECT_EQ(document.modified, 1);
    // Between the columns nothing changes, and the document is left as it is.
    EXPECT_FALSE(core.MatrixPageClick({*t2 + 20, centre - 20}));
    EXPECT_EQ(document.modified, 1);
}

TEST(ParamViewMatrixPages, ALongMatrixPrintsItsSheetsEachScaledToOneSheet)
{
    // 300 rows, drawn on a tall screen first: the screen's page is some 300 rows high.
    CMatrixViewDocument document(296);
    CParamViewCore core;
    core.SetDocument(&document);
    // The tall canvas leaves a page height above 6000 in the view. If printing scaled by that
    // height, 6500 device rows would give a scale near 1 instead of 5.
    CRecordingCanvas screen({1600, 8000});
    ASSERT_TRUE(core.OnDraw(screen));
    ASSERT_GT(core.View().pageHeight, 300 * 20);

    CRecordedSheets target;
    // Six sheets of 45 rows hold only 270, so some 300 rows need a seventh.
    EXPECT_EQ(core.PrintCurrentGroup(target, {}), 7);
    ASSERT_EQ(target.sheets.size(), 7u);
    for (std::size_t i = 0; i < target.sheets.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string calls = target.sheets[i]->Text();
        // A sheet of 45 rows (1175 high) fits the 6500 of the sheet at scale 5.
        EXPECT_NE(calls.find("SetViewportExt 5000 5000\n"), std::string::npos);
        // Start A, Trip B and Block D come first, then the extra rows.
        const int first = static_cast<int>(i) * 45 - 2;
        if (first >= 1) {
            EXPECT_NE(calls.find("\"Extra signal " + std::to_string(first) + "\""), std::string::npos) << calls;
        }
    }
}
