/*
 * Paints the building blocks of a page: shaded boxes, rows of boxes, a frame around rows, section
 * headers and small arrows. Both single-box functions go through DrawShadedBox, which gets its
 * look from FindBoxStyle, and the row functions stack boxes by moving a rectangle down. Pens and
 * brushes are picked by index from shared tables, so the order of those tables matters here.
 * Printing replaces the header's discs and the arrow icons with plainer shapes.
 */
#include "model/PagePrimitives.h"

#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <optional>

using platform::CCanvas;
using platform::CCanvasSelection;
using platform::Point;
using platform::Rect;

namespace {

constexpr std::size_t kDarkShadowPen = 11;
constexpr std::size_t kGreyShadowPen = 12;

struct BoxStyle {
    std::size_t pen;
    std::size_t brush;
    std::optional<std::size_t> shadowPen; // none: no shadow
    bool leftLine;
};

// The look of a style; none for a number that is not one. The group's box knows no style 3 and
// draws no left line.
std::optional<BoxStyle> FindBoxStyle(int style, bool groupBox)
{
    switch (style) {
    case 0: return BoxStyle{1, 1, kDarkShadowPen, !groupBox};
    case 1: return BoxStyle{20, 11, kDarkShadowPen, !groupBox};
    case 2: return BoxStyle{6, 7, kDarkShadowPen, false};
    case 3:
        if (groupBox)
            return std::nullopt;
        return BoxStyle{9, 9, kDarkShadowPen, false};
    case 4: return BoxStyle{3, 3, kGreyShadowPen, !groupBox};
    case 5: return BoxStyle{20, 11, kGreyShadowPen, !groupBox};
    case 6: return BoxStyle{20, 11, std::nullopt, false};
    case 7: return BoxStyle{21, 12, std::nullopt, false};
    default: return std::nullopt;
    }
}

void Line(CCanvas& dc, Point from, Point to)
{
    dc.MoveTo(from);
    dc.LineTo(to);
}

void DrawShadedBox(CCanvas& dc, const Rect& r, int style, bool groupBox)
{
    const std::optional<BoxStyle> look = FindBoxStyle(style, groupBox);
    if (!look)
        return;
    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[look->pen]);
    selection.SelectBrush(SharedBrushes()[look->brush]);
    dc.Rectangle(r);
    if (!look->shadowPen)
        return;
    selection.SelectPen(SharedPens()[*look->shadowPen]);
    selection.SelectBrush(SharedBrushes()[0]);
    // The shadow runs along pixel row bottom - 1, inside the box; the left line lies one pixel
    // outside it.
    Line(dc, {r.left + 1, r.bottom - 1}, {r.right - 1, r.bottom - 1});
    if (look->leftLine)
        Line(dc, {r.left - 1, r.top}, {r.left - 1, r.bottom - 1});
}

} // namespace

// Differs from PagePrimitives::DrawBox in the flag alone: style 3 and the left line come only
// through here.
void DrawStyledBox(CCanvas& dc, const Rect& rect, int style) { DrawShadedBox(dc, rect, style, false); }

namespace PagePrimitives {

void DrawBox(CCanvas& dc, const Rect& rect, int style) { DrawShadedBox(dc, rect, style, true); }

// The rectangle is a copy that moves down a row per box. The alternation starts after the header,
// so the first body row has style 6 either way.
void DrawRowBoxes(CCanvas& dc, Rect rect, bool header, int count)
{
    if (header) {
        DrawBox(dc, rect, 0);
        rect = rect.Offset(0, kPageRowHeight);
    }
    for (int k = 0; k < count; ++k) {
        DrawBox(dc, rect, k % 2 == 0 ? 6 : 7);
        rect = rect.Offset(0, kPageRowHeight);
    }
}

void DrawValueBoxes(CCanvas& dc, int row, int count, int a, int b)
{
    if (count <= 0)
        return;
    CCanvasSelection selection(dc);
    selection.SelectBrush(SharedBrushes()[4]);
    Rect band{b - 10, PageRowTop(row), a + b + 4, PageRowTop(row) + kPageRowHeight};
    for (int k = 0; k < count; ++k) {
        selection.SelectPen(SharedPens()[5]);
        dc.Rectangle(band);
        selection.SelectPen(SharedPens()[13]);
        Line(dc, {band.left, band.top + 19}, {band.right - 1, band.top + 19});
        band = band.Offset(0, kPageRowHeight);
    }
}

void DrawEditColumn(CCanvas& dc, int first, int last, int width)
{
    // Both row numbers are included, so rows 2 to 4 make 3 boxes; last below first draws none. For
    // width 600 the band runs from 460 to 604, as 470 cancels out on the right.
    DrawValueBoxes(dc, first, last - first + 1, width - 470, 470);
}

void DrawRowFrame(CCanvas& dc, int first, int last, int width)
{
    // Rows 0 to 2 give top 59 and bottom 122. The step of 20 is written out here, so a change of
    // kPageRowHeight does not reach it.
    const int top = 20 * first + 59;
    const int bottom = 20 * last + 82;
    CCanvasSelection selection(dc);
    selection.SelectPen(SharedPens()[18]);
    Line(dc, {10, top}, {10, bottom});
    selection.SelectPen(SharedPens()[16]);
    Line(dc, {width + 24, top}, {width + 24, bottom});
    selection.SelectPen(SharedPens()[19]);
    Line(dc, {12, bottom}, {width + 22, bottom});
    selection.SelectPen(SharedPens()[10]);
    // Two paths follow, 2 and 4 pixels inside the outer lines; the top of the frame stays open.
    dc.MoveTo({12, top});
    dc.LineTo({12, bottom - 2});
    dc.LineTo({width + 22, bottom - 2});
    dc.LineTo({width + 22, top});
    selection.SelectPen(SharedPens()[12]);
    dc.MoveTo({14, top});
    dc.LineTo({14, bottom - 4});
    dc.LineTo({width + 20, bottom - 4});
    dc.LineTo({width + 20, top});
}

void DrawSectionHeader(CCanvas& dc, int row, int width, std::string_view text, bool printing)
{
    CCanvasSelection selection(dc);
    selection.SelectFont(SharedFonts().bold16);
    selection.SelectPen(SharedPens()[18]);
    selection.SelectBrush(SharedBrushes()[7]);
    const int left = 10;
    const int right = width + 24;
    const int bottom = 20 * row + 80;
    // An empty text gives a thinner bar: h is 11 instead of 25, and for row 3 top is 129 instead
    // of 115, with bottom 140.
    const int top = text.empty() ? 20 * row + 69 : 20 * row + 55;
    const int h = bottom - top;

    if (!printing) {
        // Half discs at both ends: chords of circles that stand on the bar's bottom line.
        dc.Chord({left, top, left + 2 * h, bottom + h}, {left + 2 * h, bottom - 1}, {left, bottom - 1});
        selection.SelectPen(SharedPens()[16]);
        dc.Chord({right - 2 * h, top, right, bottom + h}, {right, bottom - 1}, {right - 2 * h, bottom - 1});
    } else {
        dc.FillRect({left, top, right, bottom}, platform::Brush::Solid(dc.GetBkColor()));
    }

    // The middle starts one pixel before the centre of the left disc, for h = 25 at 34 with the
    // centre at 35, so that the parts meet.
    const int innerLeft = left + h - 1;
    const int innerRight = right - h + 1;
    if (!printing) {
        DrawBox(dc, {innerLeft, top, innerRight, bottom}, 2);
        selection.SelectPen(SharedPens()[17]);
        Line(dc, {innerLeft, top}, {innerRight, top});
        selection.SelectPen(SharedPens()[12]);
    } else {
        selection.SelectPen(SharedPens()[11]);
    }
    // An empty header on paper gets no base line, only the background fill above.
    if (!printing || !text.empty())
        Line(dc, {left + 4, bottom - 1}, {right - 5, bottom - 1});

    selection.SetTextColor(printing ? platform::kBlack : platform::Colour{15, 15, 15});
    using namespace platform::TextFormat;
    DrawUtf8TextRect(dc, text, Rect{innerLeft, top, innerRight, bottom}, kCenter | kVCenter | kSingleLine);
}

// The point is the middle of the arrow's base, with the tip 7 pixels above it when printed; active
// matters only for the icons.
void DrawArrowUp(CCanvas& dc, int x, int y, bool active, bool printing)
{
    if (printing) {
        Line(dc, {x - 4, y}, {x + 4, y});
        Line(dc, {x - 4, y}, {x, y - 7});
        Line(dc, {x + 4, y}, {x, y - 7});
        return;
    }
    const ArrowIconSet& arrows = SharedObjects().arrows;
    dc.DrawIcon({x - 16, y - 32}, active ? arrows.upActive : arrows.up);
}

// Here the point is the tip, unlike DrawArrowUp; the printed base stands 7 pixels to its left.
void DrawArrowRight(CCanvas& dc, int x, int y, bool active, bool printing)
{
    if (printing) {
        Line(dc, {x - 7, y - 4}, {x - 7, y + 4});
        Line(dc, {x - 7, y - 4}, {x, y});
        Line(dc, {x - 7, y + 4}, {x, y});
        return;
    }
    const ArrowIconSet& arrows = SharedObjects().arrows;
    dc.DrawIcon({x - 32, y - 15}, active ? arrows.rightActive : arrows.right);
}

} // namespace PagePrimitives
