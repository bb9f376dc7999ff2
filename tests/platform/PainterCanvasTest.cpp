// The painting canvas on an offscreen image: the pages rely on where its pixels fall.

#include "platform/PainterCanvas.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <functional>
#include <span>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr Colour kYellow{255, 255, 0};
constexpr Colour kRed{255, 0, 0};

bool IsColour(const CBitmap& b, int x, int y, Colour c) { return b.ColourAt(x, y) == c; }

// The smallest rectangle (right and bottom exclusive) around the pixels that differ from `ground`.
Rect InkBox(const CBitmap& b, Colour ground = kWhite)
{
    Rect box{b.Width(), b.Height(), 0, 0};
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            if (b.ColourAt(x, y) == ground)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

int CountColour(const CBitmap& b, const Rect& area, Colour c)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += IsColour(b, x, y, c) ? 1 : 0;
    return n;
}

// Draws on a fresh white bitmap and hands it back once the painting has ended.
CBitmap Draw(const std::function<void(CCanvas&)>& draw, int width = 40, int height = 30, Colour ground = kWhite)
{
    CBitmap bitmap(width, height, ground);
    {
        CPainterCanvas dc(bitmap);
        draw(dc);
    }
    return bitmap;
}

QString TextFace()
{
    return QFontDatabase::families().contains("Liberation Sans") ? QString("Liberation Sans") : QString();
}

} // namespace

// Every shape covers its rectangle less the right and bottom edge, whatever the shape.
TEST(PainterCanvas, ShapesLeaveOutTheirRightAndBottomEdge)
{
    const Rect r{3, 4, 23, 17};
    const std::pair<const char*, std::function<void(CCanvas&)>> shapes[] = {
        {"Rectangle", [&](CCanvas& dc) { dc.Rectangle(r); }},
        {"Ellipse", [&](CCanvas& dc) { dc.Ellipse(r); }},
        {"RoundRect", [&](CCanvas& dc) { dc.RoundRect(r, {6, 6}); }},
        {"Pie", [&](CCanvas& dc) { dc.Pie(r, {23, 10}, {23, 10}); }},
        {"FillRect", [&](CCanvas& dc) { dc.FillRect(r, Brush::Solid(kBlack)); }},
        {"PatBlt", [&](CCanvas& dc) {
             dc.SelectBrush(Brush::Solid(kBlack));
             dc.PatBlt(r, RasterOp::PatCopy);
         }},
    };
    for (const auto& [name, shape] : shapes) {
        SCOPED_TRACE(name);
        const CBitmap b = Draw(shape);
        EXPECT_EQ(InkBox(b), r);
    }
}

TEST(PainterCanvas, RectangleIsOutlinedWithThePenAndFilledWithTheBrush)
{
    const CBitmap b = Draw([](CCanvas& dc) {
        dc.SelectPen(Pen::Solid(1, kRed));
        dc.SelectBrush(Brush::Solid(kYellow));
        dc.Rectangle({2, 2, 12, 8});
        dc.SelectPen(Pen::Null());
        dc.Rectangle({20, 2, 30, 8});
    });
    EXPECT_TRUE(IsColour(b, 2, 2, kRed));
    EXPECT_TRUE(IsColour(b, 11, 7, kRed));
    EXPECT_TRUE(IsColour(b, 5, 5, kYellow));
    EXPECT_TRUE(IsColour(b, 12, 8, kWhite));
    // Without a pen the fill alone is one pixel smaller still.
    EXPECT_TRUE(IsColour(b, 28, 6, kYellow));
    EXPECT_TRUE(IsColour(b, 29, 6, kWhite));
    EXPECT_TRUE(IsColour(b, 28, 7, kWhite));
}

TEST(PainterCanvas, LinesLeaveOutTheirEndPoint)
{
    const CBitmap b = Draw([](CCanvas& dc) {
        dc.MoveTo({2, 2});
        dc.LineTo({10, 2});      // horizontal
        dc.LineTo({10, 9});      // on from the current position, vertical
        dc.MoveTo({20, 2});
        dc.LineTo({26, 8});      // diagonal
        const Point steps[] = {{2, 20}, {8, 20}, {8, 26}};
        dc.Polyline(steps);
    });
    EXPECT_TRUE(IsColour(b, 2, 2, kBlack));
    EXPECT_TRUE(IsColour(b, 9, 2, kBlack));
    EXPECT_TRUE(IsColour(b, 10, 2, kBlack)); // first point of the second line
    EXPECT_TRUE(IsColour(b, 10, 8, kBlack));
    EXPECT_TRUE(IsColour(b, 10, 9, kWhite));
    EXPECT_TRUE(IsColour(b, 25, 7, kBlack));
    EXPECT_TRUE(IsColour(b, 26, 8, kWhite));
    EXPECT_TRUE(IsColour(b, 8, 25, kBlack));
    EXPECT_TRUE(IsColour(b, 8, 26, kWhite)); // a polyline leaves out only its last point
}

// A chart hands a run of joined segments over in one PolylineTo: it must cover exactly the pixels
// of the same LineTo calls, thin or wide, steep, shallow or folding back (Qt's polyline and
// many-line calls do not: their joins add pixels).
TEST(PainterCanvas, PolylineToCoversThePixelsOfItsLines)
{
    const struct {
        const char* what;
        std::vector<Point> points;
    } runs[] = {
        {"a column per pixel, full swings", {{2, 3}, {3, 26}, {4, 2}, {5, 27}, {6, 14}, {7, 15}, {8, 1}}},
        {"shallow and level", {{2, 10}, {15, 12}, {30, 12}, {37, 20}}},
        {"folding back on itself", {{5, 5}, {30, 20}, {5, 20}, {30, 5}, {30, 25}}},
        {"a segment of one pixel and one of none", {{10, 10}, {11, 10}, {11, 10}, {11, 11}, {20, 25}}},
    };
    for (const auto& run : runs) {
        for (const int width : {1, 2}) {
            const Pen pen = Pen::Solid(width, kRed);
            Point after;
            const CBitmap lines = Draw([&](CCanvas& dc) {
                dc.SelectPen(pen);
                dc.MoveTo(run.points.front());
                for (std::size_t i = 1; i < run.points.size(); ++i)
                    dc.LineTo(run.points[i]);
            });
            const CBitmap polyline = Draw([&](CCanvas& dc) {
                dc.SelectPen(pen);
                dc.MoveTo(run.points.front());
                dc.PolylineTo(std::span(run.points).subspan(1));
                after = dc.GetCurrentPosition();
            });
            EXPECT_EQ(polyline.Image(), lines.Image()) << run.what << ", width " << width;
            EXPECT_EQ(after, run.points.back()) << run.what;
        }
    }
}

TEST(PainterCanvas, DottedPenWiderThanOnePixelDrawsSolid)
{
    const CBitmap b = Draw([](CCanvas& dc) {
        dc.SetBkMode(BkMode::Transparent);
        dc.SelectPen({PenStyle::Dot, 1, kBlack});
        dc.MoveTo({0, 5});
        dc.LineTo({40, 5});
        dc.SelectPen({PenStyle::Dot, 2, kBlack});
        dc.MoveTo({0, 15});
        dc.LineTo({40, 15});
    });
    const int dotted = CountColour(b, {2, 5, 38, 6}, kBlack);
    EXPECT_GT(dotted, 0);
    EXPECT_LT(dotted, 36);
    EXPECT_EQ(CountColour(b, {2, 14, 38, 16}, kBlack), 2 * 36);
}

TEST(PainterCanvas, BackwardDiagonalHatchRisesToTheRightAndKeepsGapsWhenTransparent)
{
    const Rect area{0, 0, 32, 24};
    for (const BkMode mode : {BkMode::Transparent, BkMode::Opaque}) {
        SCOPED_TRACE(mode == BkMode::Opaque ? "opaque" : "transparent");
        const CBitmap b = Draw(
            [&](CCanvas& dc) {
                dc.SetBkMode(mode);
                dc.SetBkColor(kWhite);
                dc.FillRect(area, Brush::Hatched(HatchStyle::BackwardDiagonal, kRed));
            },
            32, 24, kYellow);
        const Colour gap = mode == BkMode::Opaque ? kWhite : kYellow;
        int lineSum = -1;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (IsColour(b, x, y, kRed)) {
                    // One rising line every 8 pixels: x + y is the same on each.
                    if (lineSum < 0)
                        lineSum = (x + y) % 8;
                    EXPECT_EQ((x + y) % 8, lineSum) << x << "," << y;
                } else {
                    EXPECT_TRUE(IsColour(b, x, y, gap)) << x << "," << y;
                }
            }
        }
        EXPECT_GE(lineSum, 0);
    }
}

// The text's cell has its top at the y given, and a positive height is the height of that cell.
TEST(PainterCanvas, TextIsPlacedByTheTopOfItsCell)
{
    for (const int height : {12, 14, 16, 20, 50}) {
        SCOPED_TRACE(height);
        const Font font = Font::Bold(TextFace(), height);
        Size extent;
        const CBitmap b = Draw(
            [&](CCanvas& dc) {
                dc.SetBkMode(BkMode::Transparent);
                dc.SelectFont(font);
                extent = dc.GetTextExtent(u"Hg");
                dc.TextOut({10, 20}, u"Hg");
            },
            120, 100);
        EXPECT_EQ(extent.cy, height);
        const Rect ink = InkBox(b);
        EXPECT_GE(ink.top, 20);
        EXPECT_LE(ink.bottom, 20 + height);
        EXPECT_GE(ink.left, 10);
        EXPECT_LE(ink.right, 10 + extent.cx + 1);
        // The capital H reaches down to the baseline, well into the cell.
        EXPECT_GT(ink.bottom, 20 + height / 2);
    }
}

TEST(PainterCanvas, NegativeFontHeightIsTheCharacterHeight)
{
    CBitmap b(10, 10);
    CPainterCanvas dc(b);
    dc.SelectFont(Font::Bold(TextFace(), -14));
    EXPECT_GT(dc.GetTextMetrics().height, 14);
}

TEST(PainterCanvas, OpaqueTextFillsItsCellWithTheBackgroundColour)
{
    const Font font = Font::Bold(TextFace(), 16);
    for (const BkMode mode : {BkMode::Opaque, BkMode::Transparent}) {
        Size extent;
        const CBitmap b = Draw(
            [&](CCanvas& dc) {
                dc.SelectFont(font);
                dc.SetBkMode(mode);
                dc.SetBkColor(kYellow);
                extent = dc.GetTextExtent(u"i i");
                dc.TextOut({5, 5}, u"i i");
            },
            60, 40, kRed);
        const Rect cell{5, 5, 5 + extent.cx, 5 + 16};
        const int yellow = CountColour(b, cell, kYellow);
        if (mode == BkMode::Opaque) {
            EXPECT_GT(yellow, cell.Width() * cell.Height() / 2);
            EXPECT_EQ(InkBox(b, kRed), cell);
        } else {
            EXPECT_EQ(yellow, 0);
        }
    }
}

TEST(PainterCanvas, DrawTextClipsToItsRectangleUnlessAskedNotTo)
{
    const Font font = Font::Bold(TextFace(), 16);
    for (const bool noClip : {false, true}) {
        const CBitmap b = Draw(
            [&](CCanvas& dc) {
                dc.SetBkMode(BkMode::Transparent);
                dc.SelectFont(font);
                Rect r{5, 5, 20, 21};
                dc.DrawText(u"WWWWWW", r, TextFormat::kSingleLine | (noClip ? TextFormat::kNoClip : 0));
            },
            100, 30);
        if (noClip)
            EXPECT_GT(InkBox(b).right, 20);
        else
            EXPECT_LE(InkBox(b).right, 20);
    }
}

TEST(PainterCanvas, ClipRegionLimitsDrawingAndStaysInDeviceUnits)
{
    Rect clipBox;
    const CBitmap b = Draw([&](CCanvas& dc) {
        dc.IntersectClipRect({10, 5, 30, 25});
        dc.ExcludeClipRect({15, 10, 20, 15});
        // A later change of the mapping does not move the clip.
        dc.SetViewportOrg({5, 0});
        clipBox = dc.GetClipBox();
        dc.FillRect({-5, 0, 40, 30}, Brush::Solid(kBlack));
    });
    EXPECT_EQ(InkBox(b), (Rect{10, 5, 30, 25}));
    EXPECT_TRUE(IsColour(b, 17, 12, kWhite));
    EXPECT_TRUE(IsColour(b, 14, 12, kBlack));
    EXPECT_EQ(clipBox, (Rect{5, 5, 25, 25}));

    const CBitmap cleared = Draw([](CCanvas& dc) {
        dc.IntersectClipRect({10, 5, 30, 25});
        dc.SelectClipRect(std::nullopt);
        dc.FillRect({0, 0, 40, 30}, Brush::Solid(kBlack));
    });
    EXPECT_EQ(InkBox(cleared), (Rect{0, 0, 40, 30}));
}

TEST(PainterCanvas, RestoreDcBringsBackObjectsClipAndMapping)
{
    const CBitmap b = Draw([](CCanvas& dc) {
        dc.SelectBrush(Brush::Solid(kRed));
        const int saved = dc.SaveDC();
        dc.SelectBrush(Brush::Solid(kYellow));
        dc.IntersectClipRect({0, 0, 5, 5});
        dc.SetViewportOrg({20, 20});
        EXPECT_TRUE(dc.RestoreDC(saved));
        EXPECT_FALSE(dc.RestoreDC(saved)); // gone once restored
        dc.SelectPen(Pen::Null());
        dc.Rectangle({10, 10, 21, 21});
    });
    EXPECT_EQ(InkBox(b), (Rect{10, 10, 20, 20}));
    EXPECT_TRUE(IsColour(b, 15, 15, kRed));
}

// The printer's mapping: a window of 1000 x 1000 shown on s * 1000 device pixels.
TEST(PainterCanvas, IsotropicMappingScalesBothAxesAlike)
{
    Size viewport;
    const CBitmap b = Draw(
        [&](CCanvas& dc) {
            dc.SetMapMode(MapMode::Isotropic);
            dc.SetWindowExt({1000, 1000});
            viewport = dc.SetViewportExt({2000, 3000});
            viewport = dc.GetViewportExt();
            dc.SetViewportOrg({10, 4});
            dc.FillRect({0, 0, 10, 5}, Brush::Solid(kBlack));
            EXPECT_EQ(dc.LPtoDP(Point{3, 7}), (Point{16, 18}));
            EXPECT_EQ(dc.DPtoLP(Point{16, 18}), (Point{3, 7}));
            dc.SelectPen({PenStyle::Solid, 0, kRed});
            dc.SelectBrush(Brush::Solid(kRed));
            dc.Rectangle({0, 10, 5, 12}); // one device pixel less on the right and bottom
        },
        60, 40);
    EXPECT_EQ(viewport, (Size{2000, 2000}));
    EXPECT_EQ(InkBox(b), (Rect{10, 4, 30, 28}));
    EXPECT_EQ(CountColour(b, {10, 4, 30, 14}, kBlack), 200);
    EXPECT_TRUE(IsColour(b, 19, 27, kRed));
    EXPECT_TRUE(IsColour(b, 20, 27, kWhite));
    EXPECT_TRUE(IsColour(b, 19, 28, kWhite));
}

// The section bar draws its ends as chords from right to left through a point just above the
// ellipse's middle: only the upper half is filled.
TEST(PainterCanvas, ChordFromRightToLeftIsTheUpperHalfDisc)
{
    const CBitmap b = Draw([](CCanvas& dc) {
        dc.SelectBrush(Brush::Solid(kBlack));
        dc.Chord({0, 0, 20, 20}, {20, 9}, {0, 9});
    });
    const Rect ink = InkBox(b);
    EXPECT_EQ(ink.top, 0);
    EXPECT_LE(ink.bottom, 11);
    EXPECT_GE(ink.bottom, 9);
    EXPECT_EQ(ink.left, 0);
    EXPECT_GE(ink.right, 19);
    EXPECT_LE(ink.right, 20);
}

TEST(PainterCanvas, PathIsFilledWithTheBrushAndOutlinedWithThePen)
{
    CCanvasPath triangle;
    triangle.MoveTo({2, 2});
    triangle.LineTo({30, 2});
    triangle.LineTo({2, 26});
    triangle.Close();
    const CBitmap filled = Draw([&](CCanvas& dc) {
        dc.SetBkMode(BkMode::Transparent);
        dc.SelectBrush(Brush::Hatched(HatchStyle::Cross, kRed));
        dc.FillPath(triangle);
    });
    EXPECT_GT(CountColour(filled, {0, 0, 40, 30}, kRed), 0);
    EXPECT_EQ(CountColour(filled, {0, 0, 40, 30}, kBlack), 0); // no outline
    EXPECT_TRUE(IsColour(filled, 25, 20, kWhite));

    const CBitmap outlined = Draw([&](CCanvas& dc) { dc.StrokePath(triangle); });
    EXPECT_TRUE(IsColour(outlined, 2, 14, kBlack));
    EXPECT_TRUE(IsColour(outlined, 8, 8, kWhite)); // not filled
}

TEST(PainterCanvas, IconKeepsItsTransparencyAndInversionUndoesItself)
{
    CBitmap icon = CBitmap::Transparent(4, 4, "dot");
    icon.Image().setPixelColor(1, 1, QColor(255, 0, 0));
    const CBitmap b = Draw([&](CCanvas& dc) {
        dc.FillRect({0, 0, 40, 30}, Brush::Solid(kYellow));
        dc.DrawIcon({10, 10}, icon);
        dc.InvertRect({0, 20, 10, 30});
        dc.PatBlt({5, 20, 10, 30}, RasterOp::DstInvert);
    });
    EXPECT_TRUE(IsColour(b, 11, 11, kRed));
    EXPECT_TRUE(IsColour(b, 10, 10, kYellow));
    EXPECT_TRUE(IsColour(b, 2, 25, (Colour{0, 0, 255})));
    EXPECT_TRUE(IsColour(b, 7, 25, kYellow));
}

TEST(PainterCanvas, BitBltCopiesAndPixelsReadBack)
{
    CBitmap source(4, 4, kRed);
    const CBitmap b = Draw([&](CCanvas& dc) {
        dc.BitBlt({10, 10, 12, 13}, source, {1, 1});
        EXPECT_EQ(dc.SetPixel({0, 0}, kYellow), kWhite);
        EXPECT_EQ(dc.GetPixel({0, 0}), kYellow);
        EXPECT_EQ(dc.GetPixel({100, 0}), std::nullopt);
    });
    EXPECT_EQ(InkBox(b, kWhite), (Rect{0, 0, 12, 13}));
    EXPECT_EQ(CountColour(b, {10, 10, 12, 13}, kRed), 6);
}

TEST(PainterCanvas, DrawEdgeSunkenFrameShadowsTopLeftAndAdjustsTheRectangle)
{
    Rect inner{5, 5, 25, 20};
    const CBitmap b = Draw([&](CCanvas& dc) { dc.DrawEdge(inner, Edge::kSunken, Edge::kRect | Edge::kAdjust); });
    EXPECT_EQ(inner, (Rect{7, 7, 23, 18}));
    EXPECT_TRUE(IsColour(b, 5, 10, kEdgeShadow));
    EXPECT_TRUE(IsColour(b, 24, 10, kEdgeHighlight));
    EXPECT_TRUE(IsColour(b, 6, 10, kEdgeDarkShadow));
    EXPECT_EQ(InkBox(b), (Rect{5, 5, 24, 19})); // the outer highlight is white like the ground
}

// On a painter begun elsewhere (a view's paint event, a printer) the painter's own transformation
// is the device, and the painter is handed back as it was.
TEST(PainterCanvas, DrawsOnAnotherPaintersDeviceAndLeavesItAsItWas)
{
    CBitmap b(40, 30, kWhite);
    {
        QPainter painter(&b.Image());
        painter.translate(5, 5);
        painter.setPen(QPen(Qt::blue));
        {
            CPainterCanvas dc(painter);
            dc.IntersectClipRect({0, 0, 10, 10});
            dc.SetViewportOrg({2, 0});
            dc.FillRect({0, 0, 20, 3}, Brush::Solid(kBlack));
        }
        EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
        EXPECT_FALSE(painter.hasClipping());
        painter.fillRect(QRect(20, 20, 1, 1), Qt::red);
    }
    // The fill starts at 5 + 2 and is clipped at 5 + 10.
    EXPECT_EQ(InkBox(b, kWhite), (Rect{7, 5, 26, 26}));
    EXPECT_EQ(CountColour(b, {0, 0, 40, 20}, kBlack), 8 * 3);
    EXPECT_TRUE(IsColour(b, 14, 7, kBlack));
    EXPECT_TRUE(IsColour(b, 15, 7, kWhite));
    EXPECT_TRUE(IsColour(b, 25, 25, kRed));
}

// An escapement turns the text counter-clockwise about the top left of its cell: at 90 degrees
// the text runs upwards from the point, its cell to the right of it.
TEST(PainterCanvas, EscapementTurnsTextAboutItsCellsTopLeft)
{
    Font font = Font::Bold(TextFace(), 16);
    font.escapement = 900;
    Size extent;
    const CBitmap b = Draw(
        [&](CCanvas& dc) {
            dc.SetBkMode(BkMode::Transparent);
            dc.SelectFont(font);
            extent = dc.GetTextExtent(u"HHHH");
            dc.TextOut({20, 80}, u"HHHH");
        },
        60, 100);
    const Rect ink = InkBox(b);
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 20 + 16);
    EXPECT_LE(ink.bottom, 80 + 1);
    EXPECT_GE(ink.top, 80 - extent.cx - 1);
    EXPECT_GT(ink.Height(), ink.Width());
}
