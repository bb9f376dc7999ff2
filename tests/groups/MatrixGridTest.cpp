// The matrix grid of marker 33: built from the items after its marker, drawn in page rows and
// clicked, with its invalid addresses reported.

#include "groups/MatrixGrid.h"

#include "MatrixPageFixture.h"

#include "../model/GoldenCalls.h"
#include "FakeHost.h"

#include "model/GroupTypeRegistry.h"
#include "model/SharedGdiObjects.h"

#include <gtest/gtest.h>

namespace {

// A group page with a grid: columns In 1 (bit 3 of element 0), In 2 (bit 0 of element 1) and a
// third without a description; then the rows (marker 37, or 39 for the output matrix's rows).
struct GridPage {
    std::unique_ptr<CParamGroup> group = MakeGroup("Inputs", "Input matrix");
    int marker = 0;

    explicit GridPage(const std::string& rowsMarker = "37")
    {
        AddRow(*group, "Before", "An item before", "1");
        marker = group->GetItemCount();
        AddRow(*group, "33", "", "");
        AddRow(*group, "ColIn1", "In$201", ValueLines({"0", "0", "3"}));
        AddRow(*group, "ColIn2", "In 2", ValueLines({"0", "1", "0"}));
        AddRow(*group, "ColSpare", "", ValueLines({"0", "0", "1"}));
        AddRow(*group, rowsMarker, "", "");
        if (rowsMarker == "37") {
            AddConnectionRow(*group, "OutA", {0b1000, 0}, "Output A").SetWriteFlags(kWriteInPlace);
            AddConnectionRow(*group, "OutB", {0, 1}, "Output B").SetWriteFlags(kWriteInPlace);
            AddConnectionRow(*group, "OutC", {0, 0}, "Output C").SetWriteFlags(kWriteInPlace);
            // Only one element: In 2's address is invalid in it.
            AddConnectionRow(*group, "OutD", {0}, "Output D").SetWriteFlags(kWriteInPlace);
        }
        AddRow(*group, "255", "", "");
        AddRow(*group, "After", "An item after", "1");
    }

    bool Build(CMatrixGrid& grid)
    {
        int index = marker + 1;
        const bool built = grid.Build(group->Items(), index);
        after = index;
        return built;
    }

    CParameter& Item(const std::string& name) { return *group->FindParam(name); }
    int after = 0;
};

using NameList = std::vector<std::string>;

std::string DrawGrid(CMatrixGrid& grid, int row, int scrollY, int& rowsUsed, int& width)
{
    platform::CRecordingCanvas dc;
    rowsUsed = grid.Draw(dc, 0, scrollY, row, width, PageFonts().small, SharedPens()[0], SharedBrushes()[4], false);
    return dc.Text();
}

} // namespace

TEST(MatrixGrid, BuiltFromItsMarkersColumnsAndRows)
{
    ScopedFakeHost host;
    GridPage page;
    CMatrixGrid grid;
    ASSERT_TRUE(page.Build(grid));
    EXPECT_EQ(NamesOf(grid.Columns()), (NameList{"ColIn1", "ColIn2", "ColSpare"}));
    EXPECT_EQ(NamesOf(grid.Rows()), (NameList{"OutA", "OutB", "OutC", "OutD"}));
    EXPECT_EQ(page.group->GetParam(page.after)->GetName(), "After");

    // Compact (printing, or only used signals shown): rows without a set or changed bit go.
    page.Item("OutC").SetValueInt(1, 1);
    grid.SetPrinting(true);
    ASSERT_TRUE(page.Build(grid));
    EXPECT_EQ(NamesOf(grid.Rows()), (NameList{"OutA", "OutB", "OutC"}));
    // Out D's invalid address was met once, and is reported once however often it is met.
    ASSERT_TRUE(page.Build(grid));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Output: OutD index=1 bit=0 Input: ColIn2 valCount=1");

    // Marker 33 directly followed by marker 37: no columns, no grid.
    auto bare = MakeGroup("Bare", "");
    AddRow(*bare, "33", "", "");
    AddRow(*bare, "37", "", "");
    AddConnectionRow(*bare, "OutA", {1});
    int index = 1;
    EXPECT_FALSE(grid.Build(bare->Items(), index));
}

TEST(MatrixGrid, RowsOfTheOutputMatrixAfterMarker39)
{
    MatrixPages f;
    GridPage page("39");
    CMatrixGrid grid(&f.device);
    ASSERT_TRUE(page.Build(grid));
    EXPECT_EQ(NamesOf(grid.Rows()), (NameList{"OMC_StartA", "OMC_TripB", "OMC_AlarmC", "OMC_BlockD"}));
    // With only used signals shown, rows without a bit of the grid's columns are left out.
    f.device.SetShowOnlyUsedSg(true);
    ASSERT_TRUE(page.Build(grid));
    EXPECT_EQ(NamesOf(grid.Rows()), (NameList{"OMC_StartA", "OMC_TripB"}));
}

TEST(MatrixGrid, DrawnInPageRowsWithHeadsKeptInView)
{
    ScopedFakeHost host;
    GridPage page;
    CMatrixGrid grid;
    ASSERT_TRUE(page.Build(grid));
    page.Item("OutB").SetValueInt(1, 0);       // In 2 of Out B: removed, a changed bit
    page.Item("OutC").SetValueInt(0, 0b1000);  // In 1 of Out C: set and changed
    int rowsUsed = 0;
    int width = 0;
    const std::string calls = DrawGrid(grid, 2, 0, rowsUsed, width);
    EXPECT_TRUE(MatchesGolden(calls, "../groups/matrix-grid.txt"));
    EXPECT_EQ(rowsUsed, (4 * 13 + 142 + 20) / 20);
    EXPECT_EQ(width, 20 + 450);
    EXPECT_EQ(host.Messages().size(), 1u); // Out D once, though drawn and built

    // Scrolled into the grid: the heads move down to the scroll position, rows under them go.
    const std::string scrolled = DrawGrid(grid, 2, 130, rowsUsed, width);
    EXPECT_TRUE(HasCall(scrolled, "Rectangle 10 125 470 327")) << scrolled;
    EXPECT_FALSE(HasCall(scrolled, "DrawText 20 242 178 255 0x822 \"Output A\""));
    EXPECT_TRUE(HasCall(scrolled, "DrawText 20 255 178 268 0x822 \"Output B\""));

    // Too many columns or no rows: nothing drawn.
    auto wide = MakeGroup("Wide", "");
    AddRow(*wide, "33", "", "");
    for (int i = 0; i < 257; ++i)
        AddRow(*wide, "C" + std::to_string(i), "c", ValueLines({"0", "0", "0"}));
    AddRow(*wide, "37", "", "");
    AddConnectionRow(*wide, "OutA", {1});
    CMatrixGrid big;
    int index = 1;
    ASSERT_TRUE(big.Build(wide->Items(), index));
    EXPECT_EQ(DrawGrid(big, 0, 0, rowsUsed, width), "");
    EXPECT_EQ(rowsUsed, 0);
}

TEST(MatrixGrid, ClicksToggleTheAddressedBit)
{
    ScopedFakeHost host;
    GridPage page;
    CMatrixGrid grid;
    ASSERT_TRUE(page.Build(grid));
    int rowsUsed = 0;
    int width = 0;
    DrawGrid(grid, 2, 0, rowsUsed, width);
    // First row at y 248, pitch 13; first column at x 215, pitch 20.
    const struct {
        int x, y;
        const char* row;
        int element;
        int32_t value; // after the click
    } cases[] = {
        {215, 248, "OutA", 0, 0},       {206, 239, "OutA", 0, 0},  {224, 254, "OutA", 0, 0},
        {235, 261, "OutB", 1, 0},       {215, 274, "OutC", 0, 8},
        {204, 248, nullptr, 0, 0},      // left of the first column
        {215, 237, nullptr, 0, 0},      // above the first row
        {255, 248, nullptr, 0, 0},      // the column without a description
        {215, 400, nullptr, 0, 0},      // below the rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        GridPage fresh;
        CMatrixGrid clicked;
        ASSERT_TRUE(fresh.Build(clicked));
        DrawGrid(clicked, 2, 0, rowsUsed, width);
        EXPECT_EQ(clicked.OnClick(c.x, c.y), c.row != nullptr);
        if (c.row == nullptr)
            continue;
        CParameter& row = fresh.Item(c.row);
        EXPECT_EQ(row.GetValueInt(c.element), c.value);
        EXPECT_TRUE(row.TestWriteFlags(kWriteChanged));
    }
    // A row that fails write mask 33 is not changed; an invalid address is reported, not changed.
    page.Item("OutA").ClearWriteFlags(kWriteInPlace);
    EXPECT_FALSE(grid.OnClick(215, 248));
    EXPECT_EQ(page.Item("OutA").GetValueInt(0), 0b1000);
    const std::size_t before = host.Messages().size();
    EXPECT_FALSE(grid.OnClick(235, 287));
    ASSERT_EQ(host.Messages().size(), before + 1);
    EXPECT_EQ(host.Messages().back().text, "Output: OutD index=1 bit=0 Input: ColIn2 valCount=1");
    EXPECT_EQ(page.Item("OutD").GetValueInt(0), 0);
}

// The page makes the grid of marker 33 once the output matrix's classes are registered; the grid
// it makes is built from the items after its marker.
TEST(MatrixGrid, MadeForItsMarkerByThePageOnceRegistered)
{
    ScopedFakeHost host;
    CGroupTypeRegistry::Instance().Clear();
    {
        GridPage page;
        page.group->CreateDisplayItems();
        EXPECT_EQ(page.group->GetParam(page.marker)->GetDisplayItem(), nullptr);
    }
    RegisterOutputMatrixGroup();
    GridPage page;
    page.group->CreateDisplayItems();
    auto* grid = dynamic_cast<CMatrixGrid*>(page.group->GetParam(page.marker)->GetDisplayItem());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Columns().size(), 3u);
    EXPECT_EQ(grid->Rows().size(), 4u);
    CGroupTypeRegistry::Instance().Clear();
}
