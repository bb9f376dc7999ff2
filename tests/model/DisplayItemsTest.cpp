// The display items of a page: bitmaps, keypads and table layouts built from the items after
// their markers, drawn against golden call lists, clicked into through the view's editor and the
// worker's request hooks, and written into the ASCII export.

#include "FreshModelState.h"
#include "PageFixtures.h"

#include "GoldenCalls.h"

#include "common/Utf8.h"
#include "model/BitmapDisplayItem.h"
#include "model/DeviceModelState.h"
#include "model/KeypadWidget.h"
#include "model/ParamTableLayout.h"
#include "platform/RecordingCanvas.h"
#include "shell/PageEditor.h"
#include "shell/WorkerRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int Count(const std::string& calls, const std::string& word)
{
    int n = 0;
    for (std::size_t at = calls.find(word); at != std::string::npos; at = calls.find(word, at + 1))
        ++n;
    return n;
}

// The view's editor and the worker as the display items reach them, recording what they ask.
struct Requests : shell::IPageEditor, shell::IWorkerRequests {
    struct Edit {
        CParameter* item;
        int element, right, top, width;
    };
    Requests()
    {
        shell::IPageEditor::SetCurrent(this);
        shell::IWorkerRequests::SetCurrent(this);
    }
    ~Requests() override
    {
        shell::IPageEditor::SetCurrent(nullptr);
        shell::IWorkerRequests::SetCurrent(nullptr);
    }
    bool IsAvailable() const override { return viewThere; }
    void BeginEdit(CParameter& item, int element, int right, int top, int width) override
    {
        edits.push_back({&item, element, right, top, width});
    }
    void Signal(CommEvent event) override { signals.push_back(event); }

    bool viewThere = true;
    std::vector<Edit> edits;
    std::vector<CommEvent> signals;
};

// A marker item as the relay lists it: a number, no description and no label.
void AddMarker(CParamGroup& group, int code) { AddRow(group, std::to_string(code), "", ""); }

CParameter& AddSwitch(CParamGroup& group, const std::string& name, const std::string& value)
{
    CParameter& item = AddRow(group, name, "In use", value);
    item.SetTypeKeyword("ENUM");
    item.GetFormatText().SetText(u"ENUM Off On");
    item.SetRequiredLevel(kAccessOperator);
    return item;
}

class DisplayItems : public ::testing::Test {
protected:
    FreshDeviceModelState freshState;

    void SetUp() override { CDeviceModelState::Current().SetForceFlagChoices(u"ENUM Off On"); }
};

} // namespace

TEST_F(DisplayItems, BitmapAsRecorded)
{
    auto group = MakeGroup("Lcd", "Display");
    AddMarker(*group, 42);
    AddRow(*group, "LcdW", "", "8");
    AddRow(*group, "LcdH", "", "8");
    // A frame with a diagonal: columns 0 and 7 full, the others one pixel each.
    AddRow(*group, "LcdData", "", ValueLines({"FF0204081020", "40FF"}));
    AddRow(*group, "After", "Row after the picture", "1");
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_TRUE(MatchesGolden(calls, "display-bitmap.txt"));
    // One byte row of 8 bytes: cells of 68 pixels, bands of 16 split in stripes of 2.
    EXPECT_TRUE(HasCall(calls, "FillRect 20 71 564 87 solid 210,255,210")) << calls;
    EXPECT_TRUE(HasCall(calls, "FillRect 88 73 156 75 solid 15,15,15")) << calls;
    // The background and one stripe for every set bit.
    EXPECT_EQ(Count(calls, "FillRect "), 1 + 8 + 6 + 8) << calls;
    EXPECT_TRUE(HasCall(calls, "TextOut 20 100 \"Row after the picture\"")) << calls;
    EXPECT_EQ(view.pageWidth, 567 + 50);
}

TEST_F(DisplayItems, BitmapDataAndSizes)
{
    struct Case {
        const char* name;
        std::vector<std::string> items; // values of the items after the marker
        bool built;
        int width, height;
        std::vector<int> bytes; // the first bytes of byte row 0
    };
    const Case cases[] = {
        {"FF and x3: four bytes of 255", {ValueLines({"FFx3", "01"})}, true, 128, 64, {255, 255, 255, 255, 1}},
        {"x3 first: three zero bytes", {ValueLines({"x301", "02"})}, true, 128, 64, {0, 0, 0, 1, 2}},
        {"bytes run on across line ends", {ValueLines({"0102", "0304"})}, true, 128, 64, {1, 2, 3, 4, 0}},
        {"repeats of A, of ':' and of a letter past F", {ValueLines({"01xA02x:03xZ04", "x"})}, true, 128, 64,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 4}},
        {"a pair that is no byte adds nothing", {ValueLines({"01GG02", "x1"})}, true, 128, 64, {1, 2, 2}},
        {"sizes 8 and 8: one byte row of 8", {"8", "8", ValueLines({"0102030405060708", "09"})}, true, 8, 8,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a width of 7 fails", {"7", "8", ValueLines({"01", "02"})}, false, 7, 8, {}},
        {"more than 2048 bytes fails", {"256", "72", ValueLines({"01", "02"})}, false, 256, 72, {}},
        {"a height item of two lines fails", {"8", ValueLines({"8", "8"}), ValueLines({"01", "02"})}, false, 128, 64, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamGroup group;
        AddMarker(group, 42);
        for (std::size_t k = 0; k < c.items.size(); ++k)
            AddRow(group, "I" + std::to_string(k), "", c.items[k]);
        CBitmapDisplayItem bitmap;
        int index = 1;
        EXPECT_EQ(bitmap.Build(group.Items(), index), c.built);
        EXPECT_EQ(bitmap.GetWidth(), c.width);
        EXPECT_EQ(bitmap.GetHeight(), c.height);
        EXPECT_EQ(index, c.built ? 1 + static_cast<int>(c.items.size()) : 1);
        for (std::size_t b = 0; b < c.bytes.size(); ++b)
            EXPECT_EQ(bitmap.GetByte(0, static_cast<int>(b)), c.bytes[b]) << b;
    }

    // 128 x 64: cells of 4 x 4 pixels in 16 page rows.
    CParamGroup group;
    AddMarker(group, 42);
    AddRow(group, "Data", "", ValueLines({"01", "x0"}));
    CBitmapDisplayItem bitmap;
    int index = 1;
    ASSERT_TRUE(bitmap.Build(group.Items(), index));
    platform::CRecordingCanvas dc;
    int width = 470;
    EXPECT_EQ(bitmap.Draw(dc, 0, 0, 0, width, {}, {}, platform::Brush::Solid(platform::kBlack), false), 16);
    EXPECT_TRUE(HasCall(dc.Text(), "FillRect 36 91 40 95 solid 0,0,0")) << dc.Text();
    EXPECT_EQ(width, 567);
}

TEST_F(DisplayItems, KeypadAsRecordedAndClicked)
{
    Requests requests;
    auto group = MakeGroup("Panel", "Front panel");
    AddMarker(*group, 43);
    CParameter& keys = AddRow(*group, "LCDButtons", "", "0");
    AddRow(*group, "After", "Row after the keypad", "1");
    const std::string calls = RecordPage(*group);
    EXPECT_TRUE(MatchesGolden(calls, "display-keypad.txt"));
    EXPECT_TRUE(HasCall(calls, "TextOut 20 340 \"Row after the keypad\"")) << calls;

    auto* keypad = dynamic_cast<CKeypadWidget*>(group->GetParam(0)->GetDisplayItem());
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->GetKeyRect(2), (platform::Rect{203, 113, 297, 199}));
    // The up key writes 4 into the key item, marks it changed and asks for the silent write.
    ASSERT_TRUE(keypad->OnClick(250, 150));
    EXPECT_EQ(keys.GetValue(0), u"4");
    EXPECT_TRUE(keys.TestWriteFlags(kWriteChanged));
    EXPECT_FALSE(keys.TestReadFlags(kReadSynchronised));
    EXPECT_EQ(requests.signals, std::vector<CommEvent>{EVT_WRITE_CHANGED_SILENT});

    struct Case {
        const char* name;
        platform::Point at;
        std::u16string code;
    };
    const Case cases[] = {
        {"back", {150, 150}, u"16"}, {"left", {150, 240}, u"1"},  {"down", {250, 240}, u"8"},
        {"enter", {340, 150}, u"32"}, {"right", {340, 240}, u"2"}, {"info", {500, 150}, u"64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(keypad->OnClick(c.at.x, c.at.y));
        EXPECT_EQ(keys.GetValue(0), c.code);
    }
    // Between the keys and on a key's edge nothing changes, yet the keypad takes the click.
    keys.SetValue(0, u"0");
    requests.signals.clear();
    EXPECT_TRUE(keypad->OnClick(203, 150));
    EXPECT_TRUE(keypad->OnClick(430, 150));
    EXPECT_EQ(keys.GetValue(0), u"0");
    EXPECT_TRUE(requests.signals.empty());
    // Without a view it takes no click at all.
    requests.viewThere = false;
    EXPECT_FALSE(keypad->OnClick(250, 150));
    EXPECT_EQ(keys.GetValue(0), u"0");
}

TEST_F(DisplayItems, TableLayoutAsRecorded)
{
    auto group = MakeGroup("Stages", "Programmable stages");
    AddMarker(*group, 38);
    // The first column switches the rows: the row whose switch is off is not shown.
    CParameter& enable = AddSwitch(*group, "StgOn", ValueLines({"On", "Off", "On"}));
    enable.SetRequiredLevel(kAccessReadOnly);
    AddSwitch(*group, "StgTrip", ValueLines({"On", "On", "Off"}));
    AddRow(*group, "StgName", "Name", ValueLines({"Overvoltage", "Undervoltage", "Frequency"}));
    AddRow(*group, "StgLevel", "Pick-up", ValueLines({"110", "90", "51.5"}), "%");
    AddMarker(*group, 255);
    AddRow(*group, "After", "Row after the table", "1");
    PageViewState view;
    const std::string calls = RecordPage(*group, view);
    EXPECT_TRUE(MatchesGolden(calls, "display-table-layout.txt"));
    EXPECT_EQ(calls.find("Undervoltage"), std::string::npos) << calls;
    // The row whose first drawn cell is a switch at its first choice is drawn lighter (style 5).
    EXPECT_NE(calls.find("SelectPen solid 1 230,230,230\nSelectBrush solid 230,230,230\nRectangle 10 80 490 100\n"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("SelectPen solid 1 237,237,237\nSelectBrush solid 237,237,237\nRectangle 10 100 490 120\n"),
              std::string::npos)
        << calls;
    EXPECT_TRUE(HasCall(calls, "TextOut 20 120 \"Row after the table\"")) << calls;

    auto* table = dynamic_cast<CParamTableLayout*>(group->GetParam(0)->GetDisplayItem());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetColumnCount(), 4);
    EXPECT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(table->GetHeader(2), "Name");
    EXPECT_EQ(table->GetParamCount(), 5);

    std::string text;
    table->ExportText(text);
    // Each cell padded to a ninth of its column's width and four more characters.
    EXPECT_EQ(text, "\r\n    In use      Name          Pick-up      "
                    "\r\n  -----------------------------------------"
                    "\r\n    On          Overvoltage   110          "
                    "\r\n    Off         Frequency     51.5         "
                    "\r\n");
}

TEST_F(DisplayItems, TableLayoutCellsAreEditedDownTheColumn)
{
    Requests requests;
    auto group = MakeGroup("Stages", "Stages");
    AddMarker(*group, 38);
    AddSwitch(*group, "StgTrip", ValueLines({"On", "Off", "On"}));
    AddRow(*group, "StgName", "Name", ValueLines({"A", "B", "C"}));
    AddMarker(*group, 255);
    PageViewState view;
    view.scroll = {5, 7};
    RecordPage(*group, view);
    auto* table = dynamic_cast<CParamTableLayout*>(group->GetParam(0)->GetDisplayItem());
    ASSERT_NE(table, nullptr);
    const int switchWidth = table->GetColumnWidth(0);
    const int nameWidth = table->GetColumnWidth(1);

    // A name cell in the second shown row: the editor at its right edge, less the scroll.
    ASSERT_TRUE(table->OnClick(20 + switchWidth + 10, 110));
    ASSERT_EQ(requests.edits.size(), 1u);
    EXPECT_EQ(requests.edits[0].item, group->GetParam(2));
    EXPECT_EQ(requests.edits[0].element, 1);
    EXPECT_EQ(requests.edits[0].right, 20 + switchWidth + nameWidth - 5);
    EXPECT_EQ(requests.edits[0].top, 100 - 7 - 5);
    EXPECT_EQ(requests.edits[0].width, nameWidth);
    // Editing goes on down the column and ends after its last row.
    EXPECT_TRUE(table->NextEditableCell());
    EXPECT_EQ(requests.edits.back().element, 2);
    EXPECT_FALSE(table->NextEditableCell());
    EXPECT_FALSE(table->GetEditingCell().has_value());
    // A switch is set by one pick: no editing goes on after it.
    ASSERT_TRUE(table->OnClick(25, 90));
    EXPECT_EQ(requests.edits.back().item, group->GetParam(1));
    EXPECT_FALSE(table->NextEditableCell());
    // Outside the rows, and without a view, nothing is edited.
    EXPECT_FALSE(table->OnClick(25, 150));
    EXPECT_FALSE(table->OnClick(25, 80));
    requests.viewThere = false;
    EXPECT_FALSE(table->EditCell(0, 1));
    EXPECT_EQ(requests.edits.size(), 3u);
}

TEST_F(DisplayItems, TableLayoutLimits)
{
    struct Case {
        const char* name;
        int columns, elements;
        bool built;
        int width;
    };
    const Case cases[] = {
        {"181 elements fail", 1, 181, false, 470},
        {"exactly 180 rows: 470 wide", 1, 180, true, 470},
        {"exactly 20 columns: 470 wide", 20, 2, true, 470},
        {"21 columns fail", 21, 2, false, 470},
        {"19 columns: their widths", 19, 2, true, 19 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamGroup group;
        AddMarker(group, 38);
        for (int k = 0; k < c.columns; ++k)
            AddRow(group, "C" + std::to_string(k), "C", ValueLines(std::vector<std::string>(c.elements, "1")));
        AddMarker(group, 255);
        CParamTableLayout table;
        int index = 1;
        EXPECT_EQ(table.Build(group.Items(), index), c.built);
        EXPECT_EQ(table.GetTableWidth(), c.width);
    }
}

TEST_F(DisplayItems, MadeOnceAndBuiltAgainBeforeEveryDrawing)
{
    auto group = MakeGroup("Panel", "Front panel");
    AddMarker(*group, 43);
    CParameter& keys = AddRow(*group, "Keys", "", "0");
    AddRow(*group, "33", "", "");      // a matrix grid: the special groups make it
    AddRow(*group, "43", "Keypad", ""); // a marker with a description is an ordinary marker
    AddRow(*group, "42", "", "");       // a bitmap without data covers nothing
    RecordPage(*group);
    CParamDisplayItem* made = group->GetParam(0)->GetDisplayItem();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(group->GetParam(2)->GetDisplayItem(), nullptr);
    EXPECT_EQ(group->GetParam(3)->GetDisplayItem(), nullptr);
    ASSERT_NE(group->GetParam(4)->GetDisplayItem(), nullptr);
    EXPECT_EQ(group->GetParam(4)->GetDisplayItem()->GetParamCount(), 0);
    RecordPage(*group);
    EXPECT_EQ(group->GetParam(0)->GetDisplayItem(), made);

    // Its key item deleted, the keypad keeps no pointer to it and draws nothing until rebuilt.
    auto* keypad = dynamic_cast<CKeypadWidget*>(made);
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->GetKeyItem(), &keys);
    group->ForgetLinksTo({&keys});
    EXPECT_EQ(keypad->GetKeyItem(), nullptr);
    EXPECT_EQ(keypad->GetParamCount(), 0);
}
