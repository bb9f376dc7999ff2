// Drawing of a chart panel: background, time grid, value axis, analog curves and digital bars;
// the overlays follow in RecordGraphOverlays.cpp.

#include "model/PageText.h"
#include "platform/TextFormat.h"
#include "records/RecordChannel.h"
#include "records/RecordGraph.h"
#include "records/RecorderOptions.h"
#include "records/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

using platform::Colour;
using platform::Pen;
using platform::PenStyle;
using platform::Point;
using platform::Rect;

namespace {

constexpr Colour kBackground{230, 240, 255};
constexpr Colour kSelectedBackground{120, 128, 255};
constexpr Colour kGridBlue{0, 0, 255};
constexpr int kPlotInset = 3;
constexpr int kTextRow = 12;
// Fewer grid lines than this fill any panel; the bound only stops a degenerate step.
constexpr int kMaxGridLines = 4096;

bool LargeEnough(const Rect& r)
{
    return r.Width() > 9 && r.Height() > 9;
}

// Clips the segment a-b to the rectangle's pixels (Liang-Barsky); false when nothing is left.
bool ClipSegment(const Rect& r, double& x0, double& y0, double& x1, double& y1)
{
    // u runs from 0 at a to 1 at b. Edges the segment enters through raise u0, edges it leaves
    // through lower u1, and u0 above u1 means it misses the rectangle. For x from -50 to 150 and
    // columns 0 to 99, u0 is 50 / 200 = 0.25 and u1 is 149 / 200 = 0.745, which cuts x to 0 and
    // 99.
    const double dx = x1 - x0, dy = y1 - y0;
    double u0 = 0, u1 = 1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x0 - r.left, r.right - 1 - x0, y0 - r.top, r.bottom - 1 - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double u = q[i] / p[i];
        if (p[i] < 0)
            u0 = std::max(u0, u);
        else
            u1 = std::min(u1, u);
    }
    if (u0 > u1)
        return false;
    // x0 and y0 are replaced last, because the new end point is still computed from them.
    const double ax = x0 + u0 * dx, ay = y0 + u0 * dy;
    x1 = x0 + u1 * dx;
    y1 = y0 + u1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

// One unbroken run of curve points: the middle points of a level run are dropped, each segment
// clipped to the plot. Segments that meet go to the canvas in one call: a call per segment costs
// more than its pixels.
void DrawRun(platform::CCanvas& dc, const Rect& plot, const std::vector<Point>& run)
{
    std::vector<Point> points;
    points.reserve(run.size());
    for (std::size_t i = 0; i < run.size(); ++i) {
        // Of (1,5) (2,5) (3,5) (4,5) only the first and last stay; the test uses the last kept
        // point and the next one, so the corner before a change of level survives.
        const bool level = !points.empty() && i + 1 < run.size() && points.back().y == run[i].y && run[i + 1].y == run[i].y;
        if (!level && (points.empty() || points.back() != run[i]))
            points.push_back(run[i]);
    }
    std::vector<Point> line;
    line.reserve(points.size());
    const auto flush = [&] {
        dc.MoveTo(line.front());
        dc.PolylineTo(std::span(line).subspan(1));
        line.clear();
    };
    // Inside the plot clipping leaves a segment as it is: most segments need no clipping.
    const auto inside = [&](const Point& p) {
        return p.x >= plot.left && p.x < plot.right && p.y >= plot.top && p.y < plot.bottom;
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        Point from = points[i - 1];
        Point to = points[i];
        if (!inside(from) || !inside(to)) {
            double x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
            if (!ClipSegment(plot, x0, y0, x1, y1))
                continue;
            from = {static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0))};
            to = {static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1))};
        }
        // A clipped or skipped segment can leave a gap between the stored end and the new start;
        // the line so far is then sent and a new one begun.
        if (!line.empty() && line.back() != from)
            flush();
        if (line.empty())
            line.push_back(from);
        line.push_back(to);
    }
    if (!line.empty())
        flush();
}

} // namespace

void CRecordGraph::Draw(platform::CCanvas& dc, bool printing, CRecordChannel* reference)
{
    const int off = Offset();
    // The drawing methods work from these shifted copies; the scales were linked to the scroll
    // offset in the constructor, so their pixels are not shifted again.
    Frame f{dc, printing, m_rect.Offset(0, -off), m_analogArea.Offset(0, -off), m_digitalArea.Offset(0, -off), {}};
    if (f.panel.Width() <= 0 || f.analog.Height() + f.digital.Height() <= 0)
        return;
    f.plot = f.analog.Inflate(-kPlotInset, -kPlotInset);
    // The clip, font and background mode set here are undone by RestoreDC; the early return above
    // comes before the save, so it has nothing to restore.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(f.panel);
    dc.SelectFont(m_font);
    dc.SetBkMode(platform::BkMode::Transparent);
    DrawBackground(f);
    if (LargeEnough(f.panel)) {
        DrawTimeGrid(f);
        if (m_analogCount > 0)
            DrawValueAxis(f);
    }
    // Paint order decides what covers what: curves go over the overlay lines and texts, phasors
    // and cursor values over the curves and bars.
    if (m_analogCount > 0) {
        DrawOverlayLines(f);
        DrawOverlayTexts(f);
        DrawAnalogTraces(f);
    }
    DrawDigitalTraces(f);
    DrawPhasors(f, reference);
    DrawCursorValues(f);
    dc.RestoreDC(saved);
}

void CRecordGraph::DrawBackground(Frame& f) const
{
    if (f.panel.Height() <= 4)
        return;
    const Colour colour = m_panelSelected ? kSelectedBackground : kBackground;
    if (m_analogCount > 0) {
        if (!f.printing)
            f.dc.FillSolidRect(f.analog, colour);
        Rect edge = f.analog;
        f.dc.DrawEdge(edge, platform::Edge::kSunken, platform::Edge::kRect);
    }
    if (m_digitalCount > 0 && !f.printing) {
        for (int k = 0; k < m_digitalCount; ++k) {
            const int top = f.digital.top + k * m_rowHeight;
            f.dc.FillSolidRect({f.digital.left, top, f.digital.right, top + m_rowHeight}, colour);
        }
    }
    if (m_analogCount == 0 && m_digitalCount == 0) {
        f.dc.FillSolidRect(f.panel, colour);
        Rect edge = f.panel;
        f.dc.DrawEdge(edge, platform::Edge::kSunken, platform::Edge::kRect);
    }
}

void CRecordGraph::DrawTimeGrid(Frame& f) const
{
    const double step = m_axis->GetMajorStep();
    const double right = m_axis->PixelToTime(f.plot.right);
    const Pen old = f.dc.SelectPen({PenStyle::Dot, 1, kGridBlue});
    if (step > 0 && std::isfinite(step)) {
        // The first line lies on a whole multiple of the step: with step 10 and a left edge at 23
        // it is 20, left of the plot, and at -23 it is -20, to the right of that edge.
        double t = step * std::trunc(m_axis->PixelToTime(f.plot.left) / step);
        for (int n = 0; t < right && n < kMaxGridLines; ++n, t += step) {
            const int x = m_axis->TimeToPixel(t);
            if (m_analogCount > 0) {
                f.dc.MoveTo({x, f.analog.top + 1});
                f.dc.LineTo({x, f.analog.bottom - 1});
            }
            if (m_digitalCount > 0) {
                f.dc.MoveTo({x, f.digital.top + 1});
                f.dc.LineTo({x, f.digital.bottom - 1});
            }
        }
    }
    if (m_analogCount > 0 && m_selected >= 0) {
        const int y = m_slots[m_selected].scale.ValueToPixel(0);
        f.dc.MoveTo({f.plot.left, y});
        f.dc.LineTo({f.plot.right, y});
    }
    f.dc.SelectPen(old);
}

void CRecordGraph::DrawValueAxis(Frame& f) const
{
    const int current = GetCurrentTrace();
    if (current < 0)
        return;
    const CGraphScaleY& scale = m_slots[current].scale;
    const double step = scale.GetGridStep();
    if (step == 0 || scale.GetGridStart() == 0)
        return;
    // Lines at whole multiples of the step, so that the one at zero reads 0 and not -0.0000. Values
    // above the range lie above the area and draw nothing: the walk starts at the top value.
    double k = std::round(scale.GetGridStart() / step);
    // With step 10, grid start 100 and top value 73, k falls from 10 by floor(2.7) = 2 to 8, so
    // the walk begins at 80, the last multiple above the range.
    if (k * step > scale.GetTopValue())
        k -= std::floor((k * step - scale.GetTopValue()) / step);
    const Pen old = f.dc.SelectPen({PenStyle::Dot, 1, kGridBlue});
    f.dc.SetTextColor(kGridBlue);
    const int x = std::min(f.analog.left + 50, f.analog.right);
    for (int n = 0; n < kMaxGridLines; ++n, k -= 1) {
        const double v = k * step;
        const int y = scale.ValueToPixel(v);
        // k falls, so y grows: past the bottom no further line can fit and the walk ends, while
        // lines too near the top are only skipped.
        if (y > f.analog.bottom - kTextRow)
            break;
        if (y <= f.analog.top + kTextRow)
            continue;
        f.dc.MoveTo({f.analog.left + 1, y});
        f.dc.LineTo({f.analog.right - 1, y});
        DrawUtf8Text(f.dc, x, std::max(y - kTextRow, f.analog.top + 2), FormatValueLabel(*m_slots[current].channel, v, 0));
    }
    f.dc.SelectPen(old);
}

void CRecordGraph::DrawAnalogTraces(Frame& f) const
{
    int k = 0;
    for (int i = 0; i < kMaxTraces; ++i) {
        if (!IsAnalog(i))
            continue;
        const TraceSlot& s = m_slots[i];
        // k counts analog traces, not slots, so the names stack without gaps; a name that no
        // longer fits is dropped but its curve is still drawn.
        const int y = f.plot.top + kTextRow * k++;
        f.dc.SetTextColor(s.colour);
        if (y + kTextRow <= f.plot.bottom)
            DrawUtf8Text(f.dc, f.plot.left, y, s.channel->displayName);
        const Pen old = f.dc.SelectPen(Pen::Solid(i == m_selected ? 2 : 1, s.colour));
        DrawCurve(f, s);
        f.dc.SelectPen(old);
    }
}

void CRecordGraph::DrawCurve(Frame& f, const TraceSlot& s) const
{
    const CRecordChannel& c = *s.channel;
    // One point per sample or per pixel, whichever is coarser: the cost follows the width.
    const double step = std::max(c.sampleInterval, m_axis->GetMsPerPixel());
    // Samples 0.25 ms apart at 2 ms per pixel give step 2, one point per eight samples. A step
    // that is zero, infinite or not a number would spoil the division for count.
    if (!(step > 0) || !std::isfinite(step) || f.plot.IsEmpty())
        return;
    // Starting up to two samples before the left edge and ending one after the right lets the
    // segments that cross the edges be drawn; DrawRun cuts them to the plot.
    const double start = std::max(c.SnapTime(m_axis->PixelToTime(f.plot.left)) - 2 * c.sampleInterval, c.GetStartTime());
    const double end = m_axis->PixelToTime(f.plot.right) + c.sampleInterval;
    // The limit is applied before the cast, so a huge quotient cannot overflow int: a plot 800
    // wide allows at most 3208 steps. A negative count skips the loop.
    const int count = static_cast<int>(std::min((end - start) / step, 4.0 * f.plot.Width() + 8));
    std::vector<Point> run;
    for (int n = 0; n <= count; ++n) {
        const double t = start + n * step;
        double v = 0;
        // A time without a usable value ends the run, so no line bridges the gap.
        if (!c.GetScaledAt(t, v) || !std::isfinite(v)) {
            DrawRun(f.dc, f.plot, run);
            run.clear();
            continue;
        }
        run.push_back({m_axis->TimeToPixel(t), s.scale.ValueToPixel(v)});
    }
    DrawRun(f.dc, f.plot, run);
}

void CRecordGraph::DrawDigitalTraces(Frame& f) const
{
    if (m_digitalCount == 0 || m_rowHeight <= 4)
        return;
    const int h = m_rowHeight;
    int k = 0;
    for (const TraceSlot& s : m_slots) {
        if (!s.channel || s.channel->kind != kChannelDigital)
            continue;
        const CRecordChannel& c = *s.channel;
        const int top = f.digital.top + k * h;
        ++k;
        const Rect row{f.digital.left + 2, top + 1, f.digital.right - 2, std::min(f.digital.bottom - 2, top + h - 2)};
        // The bar sits low in the row: a 20 pixel row at top 100 has row.top 101 and row.bottom
        // 118, so y is 691 / 6 = 115 and the bar covers 112 to 118.
        const int y = (row.top + 5 * row.bottom) / 6;
        // Bars take their colour by channel number, so number 9 uses the colour of slot 1, while
        // the name is written in the colour of its own slot.
        const Colour colour = m_slots[c.number % 8].colour;
        const Colour lineColour = f.printing ? platform::kBlack : colour;
        const int32_t* raw = c.StoredSamples();
        if (raw && c.sampleCount > 0) {
            // The walk starts one sample before the left edge and stops one after the right.
            const bool timed = c.sampleInterval > 0;
            const double left = std::max(m_axis->PixelToTime(row.left) - c.sampleInterval, c.GetStartTime());
            // The clamps keep both indexes inside the stored samples. Without a sample interval
            // only sample 0 is read, and its state fills the row.
            int i = timed ? std::clamp(c.TimeToIndex(left), 0, c.sampleCount - 1) : 0;
            const int last = timed ? std::clamp(c.TimeToIndex(m_axis->PixelToTime(row.right)) + 1, 0, c.sampleCount - 1) : 0;
            const auto pixelOf = [&](int index) { return m_axis->TimeToPixel(c.GetStartTime() + index * c.sampleInterval); };
            int x0 = timed ? std::max(row.left, pixelOf(i)) : row.left;
            int32_t state = raw[i];
            // Draws the current state from x0 to x1 and moves x0 there. A change at or left of x0
            // draws nothing, so a state that begins and ends on one pixel leaves no mark, and
            // changes before the left edge only update state.
            const auto drawRun = [&](int x1) {
                x1 = std::min(x1, row.right);
                if (x1 <= x0)
                    return;
                if (state != 0) {
                    f.dc.FillSolidRect({x0, y - 3, x1, y + 3}, colour);
                } else {
                    const Pen old = f.dc.SelectPen(Pen::Solid(2, lineColour));
                    f.dc.MoveTo({x0, y});
                    f.dc.LineTo({x1, y});
                    f.dc.SelectPen(old);
                }
                x0 = std::max(x0, x1);
            };
            for (int j = i + 1; j <= last; ++j) {
                if (raw[j] == state)
                    continue;
                // The run up to the change belongs to the old state, so it is drawn before state
                // is replaced.
                drawRun(pixelOf(j));
                state = raw[j];
            }
            drawRun(row.right);
        }
        f.dc.SetTextColor(s.colour);
        DrawUtf8TextRect(f.dc, c.displayName, row.Inflate(0, 1),
                         platform::TextFormat::kLeft | platform::TextFormat::kVCenter | platform::TextFormat::kSingleLine
                             | platform::TextFormat::kNoPrefix);
    }
}
