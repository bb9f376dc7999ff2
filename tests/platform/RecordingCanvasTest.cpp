// The recording canvas: its call list is what drawing tests compare, so its form is fixed here.

#include "platform/RecordingCanvas.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace platform;

namespace {

// A missing fixture gives a text that names the file, so the failed comparison itself shows the
// cause.
std::string ReadFixture(const QString& name)
{
    QFile file(TestDataPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return "(missing " + name.toStdString() + ")";
    return file.readAll().toStdString();
}

} // namespace

// The whole list is compared as one text, so adding, removing or reordering a call here also needs
// the same change in canvas-calls.txt.
TEST(RecordingCanvas, ListsEveryCallInTheGoldenForm)
{
    CRecordingCanvas dc;
    dc.SelectPen({PenStyle::Dot, 2, {203, 203, 203}});
    dc.SelectPen(Pen::Null());
    dc.SelectBrush(Brush::Hatched(HatchStyle::BackwardDiagonal, {150, 150, 255}));
    dc.SelectBrush(Brush::Null());
    dc.SelectFont({"Liberation Sans", 14, 700, false, false, 550, FontQuality::Proof});
    dc.SetTextColor({15, 15, 15});
    dc.SetBkColor({255, 255, 255});
    dc.SetBkMode(BkMode::Transparent);
    dc.SaveDC();
    dc.SetMapMode(MapMode::Isotropic);
    dc.SetWindowExt({1000, 1000});
    dc.SetViewportExt({3000, 3000});
    dc.SetViewportOrg({175, 350});
    dc.RestoreDC(-1);
    dc.IntersectClipRect({0, 0, 100, 50});
    dc.SelectClipRect(std::nullopt);
    dc.MoveTo({11, 79});
    dc.LineTo({499, 79});
    const Point triangle[] = {{1, 2}, {3, 4}, {5, 6}};
    dc.Polygon(triangle);
    dc.Polyline(triangle);
    dc.Rectangle({10, 60, 500, 80});
    dc.Ellipse({0, 0, 8, 8});
    dc.Chord({10, 55, 60, 105}, {60, 79}, {10, 79});
    dc.FillRect({10, 55, 474, 80}, Brush::Solid({255, 255, 255}));
    dc.InvertRect({1, 1, 2, 2});
    // The path is built on an object of its own, so its points can enter the list only through
    // FillPath.
    CCanvasPath path;
    path.MoveTo({50, 535});
    path.LineTo({180, 275});
    path.Close();
    dc.FillPath(path);
    dc.DrawIcon({384, 268}, CBitmap::Transparent(32, 32, "arrow up"));
    // Holds a quote, a backslash, a tab and a non-ASCII letter, whose written form in the list is
    // fixed by the fixture.
    dc.TextOut({20, 60}, u"Quote \" and \\ and \t and ä");
    Rect r{180, 60, 420, 80};
    dc.DrawText(u"value ", r, TextFormat::kRight | TextFormat::kSingleLine | TextFormat::kEndEllipsis);
    EXPECT_EQ(dc.Text(), ReadFixture("platform/canvas-calls.txt"));
}

TEST(RecordingCanvas, MeasuresWithFixedMetrics)
{
    CRecordingCanvas dc;
    dc.SelectFont(Font::Bold("Anything", 14));
    // A character is half the font height wide: 4 x 7 = 28. The extra parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(dc.GetTextExtent(u"abcd"), (Size{28, 14}));
    dc.SelectFont(Font::Bold("Anything", -16));
    // As in GDI, a negative height means the characters without their internal leading, so the
    // line comes out taller than 16.
    EXPECT_EQ(dc.GetTextMetrics().height, 20);
    dc.SelectFont({});
    EXPECT_EQ(dc.GetTextMetrics().height, 16);
    EXPECT_EQ(dc.GetTextMetrics().ascent, 12);
    // Queries are not listed.
    EXPECT_EQ(dc.Calls().size(), 3u);
}

// Selecting gives back what was selected before, so that a caller can put it back.
TEST(RecordingCanvas, SelectingReturnsThePreviousObject)
{
    // The first four expectations fix what a new canvas starts with: a black pen of width 1, a
    // white brush, black text and an opaque background. The last two get back what this test
    // selected.
    CRecordingCanvas dc;
    EXPECT_EQ(dc.SelectPen(Pen::Solid(2, {1, 2, 3})), Pen::Solid(1, kBlack));
    EXPECT_EQ(dc.SelectBrush(Brush::Solid({4, 5, 6})), Brush::Solid(kWhite));
    EXPECT_EQ(dc.SetTextColor({7, 8, 9}), kBlack);
    EXPECT_EQ(dc.SetBkMode(BkMode::Transparent), BkMode::Opaque);
    EXPECT_EQ(dc.SelectPen(Pen::Null()), Pen::Solid(2, {1, 2, 3}));
    EXPECT_EQ(dc.SetTextColor(kBlack), (Colour{7, 8, 9}));
}

TEST(RecordingCanvas, DrawTextFitsTheRectangleWhenOnlyMeasuring)
{
    CRecordingCanvas dc;
    dc.SelectFont(Font::Bold("", 16)); // 8 units a character
    Rect r{10, 60, 106, 140};          // 12 characters a line
    // The rectangle is 96 wide, which is 12 characters. "one two three" needs 13, so the line
    // breaks after "two", and "three four five" breaks after "four". That makes 3 lines of 16, or
    // 48.
    const int height = dc.DrawText(u"one two three four five", r, TextFormat::kWordBreak | TextFormat::kCalcRect);
    EXPECT_EQ(height, 48);
    // The rectangle is changed in place: left and top stay, the right edge shrinks to the longest
    // line, "three four" with 10 characters, and the bottom becomes 60 + 48.
    EXPECT_EQ(r, (Rect{10, 60, 10 + 8 * 10, 108})); // "one two" / "three four" / "five"
}
