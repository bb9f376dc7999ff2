// The page primitives: their recorded calls against golden lists, what they leave selected, and
// what the section bar and the arrows look like on an image.

#include "model/PagePrimitives.h"
#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/SharedGdiObjects.h"
#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"

#include "GoldenCalls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace platform;
using namespace PagePrimitives;

namespace {

using Drawing = std::function<void(CCanvas&)>;

std::string Recorded(const Drawing& draw)
{
    CRecordingCanvas dc;
    draw(dc);
    return dc.Text();
}

// Several drawings in one list, each under a comment line that names it.
std::string RecordedCases(const std::vector<std::pair<std::string, Drawing>>& cases)
{
    std::string text;
    for (const auto& [title, draw] : cases)
        text += "# " + title + "\n" + Recorded(draw);
    return text;
}

CBitmap Painted(const Drawing& draw, int width = 520, int height = 120)
{
    CBitmap bitmap(width, height, kWhite);
    {
        CPainterCanvas dc(bitmap);
        dc.SetBkMode(BkMode::Transparent);
        draw(dc);
    }
    return bitmap;
}

// Rows (exclusive bottom) between which the column `x` holds anything but white.
std::pair<int, int> InkRows(const CBitmap& b, int x)
{
    int top = b.Height();
    int bottom = 0;
    for (int y = 0; y < b.Height(); ++y) {
        if (b.ColourAt(x, y) != kWhite) {
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    return {top, bottom};
}

} // namespace

TEST(PagePrimitives, StyledBoxesAndGroupBoxesByStyle)
{
    const Rect r{10, 60, 500, 80};
    std::vector<std::pair<std::string, Drawing>> cases;
    for (int style = -1; style <= 8; ++style) {
        cases.push_back({"styled box " + std::to_string(style), [=](CCanvas& dc) { DrawStyledBox(dc, r, style); }});
        cases.push_back({"group box " + std::to_string(style), [=](CCanvas& dc) { DrawBox(dc, r, style); }});
    }
    EXPECT_TRUE(MatchesGolden(RecordedCases(cases), "boxes.txt"));
}

TEST(PagePrimitives, RowBoxesValueBandsEditColumnAndRowFrame)
{
    const std::vector<std::pair<std::string, Drawing>> cases = {
        {"row boxes with a header, 3 rows", [](CCanvas& dc) { DrawRowBoxes(dc, {10, 60, 70, 80}, true, 3); }},
        {"row boxes without a header, 2 rows", [](CCanvas& dc) { DrawRowBoxes(dc, {70, 100, 150, 120}, false, 2); }},
        {"row boxes, none", [](CCanvas& dc) { DrawRowBoxes(dc, {70, 100, 150, 120}, false, 0); }},
        {"value bands, 2 from row 3", [](CCanvas& dc) { DrawValueBoxes(dc, 3, 2, 450, 20); }},
        {"value bands, none", [](CCanvas& dc) { DrawValueBoxes(dc, 3, 0, 450, 20); }},
        {"edit column, rows 1 to 2, width 600", [](CCanvas& dc) { DrawEditColumn(dc, 1, 2, 600); }},
        {"row frame, rows 0 to 4, width 450", [](CCanvas& dc) { DrawRowFrame(dc, 0, 4, 450); }},
    };
    EXPECT_TRUE(MatchesGolden(RecordedCases(cases), "rows.txt"));
}

TEST(PagePrimitives, SectionBarsOnScreenAndWhenPrinting)
{
    const std::vector<std::pair<std::string, Drawing>> cases = {
        {"titled bar on screen, row 2, width 450",
         [](CCanvas& dc) { DrawSectionHeader(dc, 2, 450, "PROTECTION STAGE", false); }},
        {"empty bar on screen, row -1, width 450", [](CCanvas& dc) { DrawSectionHeader(dc, -1, 450, "", false); }},
        {"titled bar printed", [](CCanvas& dc) { DrawSectionHeader(dc, 2, 450, "Ä \"quoted\"", true); }},
        {"empty bar printed", [](CCanvas& dc) { DrawSectionHeader(dc, -1, 450, "", true); }},
    };
    EXPECT_TRUE(MatchesGolden(RecordedCases(cases), "section-bars.txt"));
}

TEST(PagePrimitives, ArrowsAreIconsOnScreenAndLinesWhenPrinting)
{
    const std::vector<std::pair<std::string, Drawing>> cases = {
        {"up on screen", [](CCanvas& dc) { DrawArrowUp(dc, 180, 260, false, false); }},
        {"up on screen, active", [](CCanvas& dc) { DrawArrowUp(dc, 180, 260, true, false); }},
        {"right on screen", [](CCanvas& dc) { DrawArrowRight(dc, 332, 405, false, false); }},
        {"right on screen, active", [](CCanvas& dc) { DrawArrowRight(dc, 332, 405, true, false); }},
        {"up printed", [](CCanvas& dc) { DrawArrowUp(dc, 180, 260, true, true); }},
        {"right printed", [](CCanvas& dc) { DrawArrowRight(dc, 332, 405, false, true); }},
    };
    EXPECT_TRUE(MatchesGolden(RecordedCases(cases), "arrows.txt"));
}

// Whatever a primitive selects, the canvas has its caller's objects and text colour again after it.
TEST(PagePrimitives, EveryPrimitiveRestoresWhatItSelected)
{
    const Pen pen{PenStyle::Dash, 3, {1, 2, 3}};
    const Brush brush = Brush::Hatched(HatchStyle::Cross, {4, 5, 6});
    const Font font = Font::Bold("Caller", 33);
    const Colour text{7, 8, 9};
    const std::pair<const char*, Drawing> primitives[] = {
        {"DrawStyledBox", [](CCanvas& dc) { DrawStyledBox(dc, {0, 0, 9, 9}, 0); }},
        {"DrawBox", [](CCanvas& dc) { DrawBox(dc, {0, 0, 9, 9}, 4); }},
        {"DrawRowBoxes", [](CCanvas& dc) { DrawRowBoxes(dc, {0, 0, 9, 9}, true, 2); }},
        {"DrawValueBoxes", [](CCanvas& dc) { DrawValueBoxes(dc, 0, 2, 100, 20); }},
        {"DrawEditColumn", [](CCanvas& dc) { DrawEditColumn(dc, 0, 3, 500); }},
        {"DrawRowFrame", [](CCanvas& dc) { DrawRowFrame(dc, 0, 3, 450); }},
        {"DrawSectionHeader", [](CCanvas& dc) { DrawSectionHeader(dc, 0, 450, "A", false); }},
        {"DrawSectionHeader printing", [](CCanvas& dc) { DrawSectionHeader(dc, 0, 450, "", true); }},
        {"DrawArrowUp", [](CCanvas& dc) { DrawArrowUp(dc, 50, 50, true, false); }},
        {"DrawArrowRight printing", [](CCanvas& dc) { DrawArrowRight(dc, 50, 50, false, true); }},
    };
    for (const auto& [name, draw] : primitives) {
        SCOPED_TRACE(name);
        CRecordingCanvas dc;
        dc.SelectPen(pen);
        dc.SelectBrush(brush);
        dc.SelectFont(font);
        dc.SetTextColor(text);
        draw(dc);
        EXPECT_EQ(dc.GetPen(), pen);
        EXPECT_EQ(dc.GetBrush(), brush);
        EXPECT_EQ(dc.GetFont(), font);
        EXPECT_EQ(dc.GetTextColor(), text);
    }
}

// The bar spans x 10 to width + 24 and y 20r + 55 to 20r + 80; without a title it is 11 pixels
// high. Its ends are rounded, its middle the green of style 2.
TEST(PagePrimitives, SectionBarShape)
{
    const int row = 1; // bottom at y 100
    // The top highlight is a two-pixel line on the top edge, which may reach one row above it.
    const CBitmap titled = Painted([](CCanvas& dc) { DrawSectionHeader(dc, 0, 450, "X", false); });
    EXPECT_GE(InkRows(titled, 200).first, 54);
    EXPECT_LE(InkRows(titled, 200).first, 55);
    EXPECT_EQ(InkRows(titled, 200).second, 80);
    const CBitmap thin = Painted([](CCanvas& dc) { DrawSectionHeader(dc, row, 450, "", false); });
    EXPECT_GE(InkRows(thin, 200).first, PageRowTop(row) + 8);
    EXPECT_LE(InkRows(thin, 200).first, PageRowTop(row) + 9);
    EXPECT_EQ(InkRows(thin, 200).second, PageRowTop(row) + 20);
    EXPECT_EQ(thin.ColourAt(200, 95), (Colour{61, 205, 88}));
    // Rounded: the corner at the far left stays clear while the middle of the end is filled.
    EXPECT_EQ(thin.ColourAt(10, 90), kWhite);
    EXPECT_NE(thin.ColourAt(11, 99), kWhite);
    EXPECT_EQ(thin.ColourAt(473, 90), kWhite);
    EXPECT_EQ(thin.ColourAt(475, 99), kWhite);

    // Printed without a title nothing shows: no underline, the ground filled in its own colour.
    const CBitmap printed = Painted([](CCanvas& dc) { DrawSectionHeader(dc, row, 450, "", true); });
    EXPECT_EQ(InkRows(printed, 200).second, 0);
    const CBitmap printedTitled = Painted([](CCanvas& dc) { DrawSectionHeader(dc, row, 450, "X", true); });
    EXPECT_NE(printedTitled.ColourAt(200, 99), kWhite); // the underline
}

// On screen the up arrow's picture stands with its base on the row above y, the right arrow's
// tip on the column left of x, where the printed arrows end.
TEST(PagePrimitives, ArrowIconsSitWhereThePrintedArrowsDo)
{
    const CBitmap up = Painted([](CCanvas& dc) { DrawArrowUp(dc, 100, 60, false, false); }, 200, 100);
    EXPECT_NE(up.ColourAt(100, 59), kWhite);
    EXPECT_EQ(up.ColourAt(100, 60), kWhite);
    EXPECT_EQ(up.ColourAt(100, 20), kWhite);
    const CBitmap right = Painted([](CCanvas& dc) { DrawArrowRight(dc, 100, 50, true, false); }, 200, 100);
    EXPECT_NE(right.ColourAt(98, 50), kWhite);
    EXPECT_EQ(right.ColourAt(100, 50), kWhite);
    EXPECT_NE(SharedObjects().arrows.upActive.ColourAt(16, 28), SharedObjects().arrows.up.ColourAt(16, 28));
}

TEST(PageText, Utf8TextIsDrawnConvertedAndUnconvertibleTextNotAtAll)
{
    EXPECT_EQ(Recorded([](CCanvas& dc) { DrawUtf8Text(dc, 20, 60, "K\xC3\xA4yt\xC3\xB6"); }),
              "TextOut 20 60 \"Käytö\"\n");
    // A stray byte is skipped, as the program's decoder does.
    EXPECT_EQ(Recorded([](CCanvas& dc) { DrawUtf8Text(dc, 20, 60, "a\x80" "b"); }), "TextOut 20 60 \"ab\"\n");
    EXPECT_EQ(Recorded([](CCanvas& dc) { DrawUtf8Text(dc, 20, 60, ""); }), "TextOut 20 60 \"\"\n");
    EXPECT_EQ(Recorded([](CCanvas& dc) { DrawUtf8Text(dc, 20, 60, "\x80\xBF\xFF"); }), "");
    EXPECT_EQ(Recorded([](CCanvas& dc) {
                  DrawUtf8TextRect(dc, "\xBF", Rect{0, 0, 10, 10}, TextFormat::kSingleLine);
              }),
              "");
}

// Texts are converted whole, however long (a text list's line may be thousands of characters).
TEST(PageText, LongTextIsDrawnWhole)
{
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += "\xE2\x82\xAC"; // the euro sign, three bytes each
    CRecordingCanvas dc;
    DrawUtf8Text(dc, 0, 0, text);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].size(), std::string("TextOut 0 0 \"\"").size() + text.size());
}

TEST(PageText, Utf8TextRectMeasuresAndDraws)
{
    CRecordingCanvas dc;
    dc.SelectFont(Font::Bold("", 16));
    Rect r{10, 60, 400, 0};
    EXPECT_EQ(DrawUtf8TextRect(dc, "\xC3\xA4\xC3\xA4", r, TextFormat::kCalcRect | TextFormat::kWordBreak), 16);
    EXPECT_EQ(r, (Rect{10, 60, 26, 76})); // two characters, not four bytes
    EXPECT_EQ(DrawUtf8TextRect(dc, "x", Rect{180, 60, 420, 80}, TextFormat::kRight | TextFormat::kSingleLine), 16);
    EXPECT_EQ(dc.Calls().back(), "DrawText 180 60 420 80 0x22 \"x\"");
}
