// CRecorderView: drawing the chart (the stacks, time scale, trigger line, cursor distances,
// cursors, cross-hair, rubber band and the hot split).

#include "records/ui/RecorderView.h"

#include "platform/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using platform::Colour;
using platform::Pen;
using platform::Point;
using platform::Rect;

namespace {

constexpr Colour kBlue{0, 0, 255};
constexpr Colour kDistanceBackground{215, 215, 255};
constexpr Colour kSplitHot{196, 64, 128};
constexpr int kMajorTick = 10;
constexpr int kMinorTick = 2;
// A time label's box is this many pixels wide per character.
constexpr int kLabelCharWidth = 6;
// Length of an arrow head along the distance line; a line shorter than two of them gets no heads.
constexpr int kArrow = 8;

// The axis formats times as a std::string, while the canvas takes UTF-16; QString does the
// conversion.
std::u16string Text(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdU16String();
}

void Line(platform::CCanvas& dc, Point a, Point b)
{
    dc.MoveTo(a);
    dc.LineTo(b);
}

} // namespace

// Later layers cover earlier ones: the panels go first, then the scale and trigger line, then the
// cursors. What belongs to the pointer, such as the cross-hair, the band and the hot split, is
// left out of printed pages. The caller's font is put back at the end; without a loaded record the
// canvas stays untouched.
void CRecorderView::OnDraw(platform::CCanvas& dc, const Rect& update)
{
    if (!IsLoaded())
        return;
    const platform::Font oldFont = dc.SelectFont(m_chartFont);
    Rect edge = m_layout.Chart();
    dc.DrawEdge(edge, platform::Edge::kSunken, platform::Edge::kRect);
    m_upper.Blit(dc, update, m_printing);
    m_lower.Blit(dc, update, m_printing);
    DrawTimeScale(dc);
    DrawTriggerLine(dc);
    DrawCursorDistances(dc);
    for (auto& cursor : m_cursors)
        if (cursor)
            cursor->Draw(dc);
    if (!m_printing) {
        DrawCrossHair(dc);
        DrawBand(dc);
        if (m_splitHot) {
            const Rect& chart = m_layout.Chart();
            const Pen old = dc.SelectPen(Pen::Solid(3, kSplitHot));
            Line(dc, {chart.left, m_layout.SplitY() - 1}, {chart.right, m_layout.SplitY() - 1});
            dc.SelectPen(old);
        }
    }
    dc.SelectFont(oldFont);
}

// Ticks stand at whole multiples of the minor step inside the visible range. From -0.3 to 1.1 with
// a step of 0.25, the counter runs from -1 to 4, so the ticks go from -0.25 to 1.
void CRecorderView::DrawTimeScale(platform::CCanvas& dc)
{
    const Rect band = m_layout.BottomBand();
    Rect edge = band;
    dc.DrawEdge(edge, platform::Edge::kSunken, platform::Edge::kRect);
    const double minor = m_axis.GetMinorStep();
    const double major = m_axis.GetMajorStep();
    // Written as negations so that a step that is not a number is turned away as well as zero,
    // before the divisions below.
    if (!(minor > 0) || !(major > 0))
        return;
    const Rect& inner = m_layout.Inner();
    const double t0 = m_axis.PixelToTime(inner.left + 2);
    const double t1 = m_axis.PixelToTime(inner.right - 2);
    const double first = std::ceil(t0 / minor);
    const double last = std::floor(t1 / minor);
    // A zoom far out or in could ask for millions of ticks: at most one per pixel is drawn.
    if (!(last - first < inner.Width()))
        return;
    const int base = band.bottom - 2;
    for (double k = first; k <= last; ++k) {
        // Computed from the counter each time instead of adding up steps, so rounding errors do
        // not pile up along the scale.
        const double t = k * minor;
        const int x = m_axis.TimeToPixel(t);
        const double ratio = t / major;
        // The tolerance is needed because the quotient is rarely exact: 0.3 over 0.1 gives
        // 2.9999999999999996 and must still count as 3.
        const bool isMajor = std::fabs(ratio - std::round(ratio)) < 1e-6;
        Line(dc, {x, base}, {x, base - (isMajor ? kMajorTick : kMinorTick)});
        if (isMajor)
            DrawTimeLabel(dc, x, t);
    }
}

// The box is centred on the tick and moved inside the band when it touches an edge. Five
// characters make 30 pixels; at x 10 in a band starting at 0 the box would span -5 to 25 and is
// moved to 3 to 33. When it touches both edges at once, it stays centred.
void CRecorderView::DrawTimeLabel(platform::CCanvas& dc, int x, double t)
{
    const Rect band = m_layout.BottomBand();
    const std::u16string text = Text(m_axis.FormatTime(t));
    const int w = kLabelCharWidth * static_cast<int>(text.size());
    Rect box{x - w / 2, band.top + 3, x - w / 2 + w, band.top + 27};
    unsigned format = platform::TextFormat::kCenter;
    const bool atLeft = box.left <= band.left + 2;
    const bool atRight = box.right >= band.right - 2;
    if (atLeft && !atRight) {
        box = {band.left + 3, box.top, band.left + 3 + w, box.bottom};
        format = platform::TextFormat::kRight;
    } else if (atRight && !atLeft) {
        box = {band.right - 3 - w, box.top, band.right - 3, box.bottom};
        format = platform::TextFormat::kLeft;
    }
    const platform::BkMode old = dc.SetBkMode(platform::BkMode::Transparent);
    dc.DrawText(text, box, format | platform::TextFormat::kSingleLine | platform::TextFormat::kNoClip |
                               platform::TextFormat::kNoPrefix);
    dc.SetBkMode(old);
}

// The trigger is time zero on the axis. The line is skipped when that falls outside the chart or
// within 2 pixels of its sides.
void CRecorderView::DrawTriggerLine(platform::CCanvas& dc)
{
    const Rect& chart = m_layout.Chart();
    const int x = m_axis.TimeToPixel(0);
    if (x < chart.left + 2 || x > chart.right - 2)
        return;
    const Pen old = dc.SelectPen(Pen::Solid(1, platform::kBlack));
    Line(dc, {x, chart.top}, {x, chart.bottom});
    dc.SelectPen(old);
}

void CRecorderView::DrawCursorDistances(platform::CCanvas& dc)
{
    // Relies on the order left by SortCursors: filled slots first, by time. Comparing i + 1 with
    // the size keeps the unsigned index from wrapping.
    for (std::size_t i = 0; i + 1 < m_cursors.size(); ++i)
        if (m_cursors[i] && m_cursors[i + 1])
            DrawCursorDistance(dc, *m_cursors[i], *m_cursors[i + 1]);
}

// The two cursors may come in either order, since a dragged one can pass its neighbour before
// EndDrag sorts them again; hence the minimum, the maximum and the absolute value.
void CRecorderView::DrawCursorDistance(platform::CCanvas& dc, const CRecordCursor& a, const CRecordCursor& b)
{
    const Rect& chart = m_layout.Chart();
    const int lo = chart.left + 2;
    const int hi = chart.right - 2;
    const int xa = m_axis.TimeToPixel(a.GetTime());
    const int xb = m_axis.TimeToPixel(b.GetTime());
    // The ends are held inside the chart. With limits of 2 and 498, cursors at 100 and 700 give a
    // line from 100 to 498.
    const int x1 = std::clamp(std::min(xa, xb), lo, hi);
    const int x2 = std::clamp(std::max(xa, xb), lo, hi);
    const int y = chart.top + 5;
    const Pen old = dc.SelectPen(Pen::Solid(1, kBlue));
    Line(dc, {x1, y}, {x2, y});
    if (x2 - x1 >= 2 * kArrow) {
        // A head is drawn only at an end that was not clamped, so a missing head shows that the
        // cursor lies out of view.
        if (x1 == std::min(xa, xb)) {
            Line(dc, {x1 + kArrow, chart.top + 1}, {x1, y});
            Line(dc, {x1 + kArrow, chart.top + 9}, {x1, y});
        }
        if (x2 == std::max(xa, xb)) {
            Line(dc, {x2 - kArrow, chart.top + 1}, {x2, y});
            Line(dc, {x2 - kArrow, chart.top + 9}, {x2, y});
        }
    }
    dc.SelectPen(old);
    // The label gives the full distance between the cursors, even when the line is cut at the
    // chart's side.
    const std::u16string text = Text(m_axis.FormatTime(std::fabs(b.GetTime() - a.GetTime())));
    const platform::Size extent = dc.GetTextExtent(text);
    const Colour oldBk = dc.SetBkColor(kDistanceBackground);
    const platform::BkMode oldMode = dc.SetBkMode(platform::BkMode::Opaque);
    dc.TextOut({(x1 + x2) / 2 - extent.cx / 2, chart.top + 7}, text);
    dc.SetBkMode(oldMode);
    dc.SetBkColor(oldBk);
}

// A mouse position of -1, -1 stands for a pointer outside the chart and draws nothing. The
// cross-hair is also hidden while the left button is down.
void CRecorderView::DrawCrossHair(platform::CCanvas& dc)
{
    const Rect& chart = m_layout.Chart();
    if (m_mouse.x < chart.left + 2 || m_mouse.y < 0 || m_leftDown)
        return;
    const Colour oldBk = dc.SetBkColor(platform::kWhite);
    const platform::BkMode oldMode = dc.SetBkMode(platform::BkMode::Opaque);
    // The label has an opaque background, so it goes down before the lines, which would otherwise
    // be covered by it.
    dc.TextOut({m_mouse.x + 2, chart.top + 7}, Text(m_axis.FormatTime(m_axis.PixelToTime(m_mouse.x))));
    dc.SetBkMode(oldMode);
    dc.SetBkColor(oldBk);
    const Pen old = dc.SelectPen(Pen::Solid(1, kBlue));
    Line(dc, {chart.left, m_mouse.y}, {chart.right, m_mouse.y});
    Line(dc, {m_mouse.x, chart.top}, {m_mouse.x, chart.bottom});
    dc.SelectPen(old);
}

// The band may have been dragged up or to the left, so it is normalized first. An all-zero
// rectangle means that no band is open, and one without width or height is not drawn.
void CRecorderView::DrawBand(platform::CCanvas& dc)
{
    const Rect band = m_band.Normalized();
    if (m_band == Rect{} || band.Width() < 1 || band.Height() < 1)
        return;
    // The frame of the band, inverted so that it shows on any background.
    dc.InvertRect({band.left, band.top, band.right, band.top + 1});
    dc.InvertRect({band.left, band.bottom - 1, band.right, band.bottom});
    // The side strips leave out the corner rows, because a pixel inverted twice would look
    // untouched.
    dc.InvertRect({band.left, band.top + 1, band.left + 1, band.bottom - 1});
    dc.InvertRect({band.right - 1, band.top + 1, band.right, band.bottom - 1});
}
