// The overlays of a chart panel that the display options switch on (extremes, RMS, average,
// phasors), and the sample values at the cursors.

#include "model/PageText.h"
#include "platform/TextFormat.h"
#include "records/RecordChannel.h"
#include "records/RecordGraph.h"
#include "records/RecorderOptions.h"
#include "records/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using platform::Colour;
using platform::Pen;
using platform::PenStyle;
using platform::Point;
using platform::Rect;
namespace TextFormat = platform::TextFormat;

namespace {

// Row pitch in pixels. The text boxes are taller than this (16 or 20), so the boxes of
// neighbouring rows overlap.
constexpr int kTextRow = 12;
// The overlay texts start right of the trace names.
constexpr int kNameColumn = 130;
constexpr int kPhasorTextWidth = 100;
constexpr double kAngleToRadians = 3.14159 / 32768;
// Radians added to and taken from the arrow's direction. 3.5 is about 200 degrees, so both barbs
// run back from the tip, some 20 degrees off the shaft.
constexpr double kBarbAngle = 3.5;

// Both edges are excluded: a cursor lying exactly on the frame gets no phasor and no value.
bool StrictlyInside(const Rect& r, int x)
{
    return r.left < x && x < r.right;
}

bool Within(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : ",") + parts[i];
    return text;
}

// A harmonic's share of the fundamental in whole percent.
int Percent(double harmonic, double fundamental)
{
    // The added 0.5 turns truncation into rounding for positive shares: 126 of 1000 is 12.6, then
    // 13.1, then 13. A zero fundamental gives an infinity or NaN, which ends as 0, and the bound
    // keeps the cast within int.
    const double p = std::trunc(100 * harmonic / fundamental + 0.5);
    return std::isfinite(p) && std::fabs(p) < 1e9 ? static_cast<int>(p) : 0;
}

} // namespace

// Only the current trace gets lines, each one drawn across the whole plot at the height its own
// scale gives the value.
void CRecordGraph::DrawOverlayLines(Frame& f) const
{
    const int current = GetCurrentTrace();
    if (current < 0 || !m_options || m_slots[current].noRangeSample)
        return;
    const TraceSlot& s = m_slots[current];
    const CRecordChannel& c = *s.channel;
    std::vector<double> values;
    if (m_options->showMinMax) {
        values.push_back(c.scaledMax);
        values.push_back(c.scaledMin);
    }
    if (m_options->showRms)
        values.push_back(c.rms);
    if (m_options->showAverage)
        values.push_back(c.mean);
    if (values.empty())
        return;
    // A value that falls on the pixel row of 0 gets no line of its own.
    const int zero = s.scale.ValueToPixel(0);
    // The old pen has to go back before returning; the loop below leaves no value by a return,
    // only by continue.
    const Pen old = f.dc.SelectPen({PenStyle::Dot, 1, s.colour});
    for (double v : values) {
        const int y = s.scale.ValueToPixel(v);
        if (!std::isfinite(v) || y == zero)
            continue;
        f.dc.MoveTo({f.plot.left, y});
        f.dc.LineTo({f.plot.right, y});
    }
    f.dc.SelectPen(old);
}

void CRecordGraph::DrawOverlayTexts(Frame& f) const
{
    // The test for no analog traces also protects the division below.
    if (!m_options || !(m_options->showMinMax || m_options->showRms || m_options->showAverage) || m_analogCount == 0)
        return;
    // The analog traces share the width right of the names equally: a plot 730 wide with 3 traces
    // gives columns of 200.
    const int width = (f.plot.Width() - kNameColumn) / m_analogCount;
    const unsigned format = TextFormat::kLeft | TextFormat::kSingleLine | TextFormat::kNoPrefix;
    int k = 0;
    for (int i = 0; i < kMaxTraces; ++i) {
        if (!IsAnalog(i))
            continue;
        const TraceSlot& s = m_slots[i];
        const CRecordChannel& c = *s.channel;
        // The column is counted before the skip below, so a trace without texts keeps its place
        // and the others do not move.
        const int column = k++ * width;
        if (s.noRangeSample)
            continue;
        f.dc.SetTextColor(s.colour);
        if (m_options->showRms || m_options->showAverage) {
            std::vector<std::string> parts;
            if (m_options->showRms)
                parts.push_back(c.FormatValue(c.rms, true));
            if (m_options->showAverage)
                parts.push_back(c.FormatValue(c.mean, true));
            const int left = f.plot.left + kNameColumn + column;
            DrawUtf8TextRect(f.dc, c.name + " " + Joined(parts), Rect{left, f.plot.top, left + width, f.plot.top + kTextRow + 4},
                             format);
        }
        // The extremes go to the bottom row while RMS and average share the top one, so all of
        // them can be on together.
        if (m_options->showMinMax) {
            const int left = f.analog.left + kNameColumn + column;
            const int top = f.plot.bottom - kTextRow;
            const std::string text = c.name + " " + c.FormatValue(c.scaledMin, false) + "..." + c.FormatValue(c.scaledMax, true);
            DrawUtf8TextRect(f.dc, text, Rect{left, top, left + width, top + kTextRow + 4}, format);
        }
    }
}

// The reference angle is read afresh at each cursor's time and handed to all analog traces there,
// so their angles are relative to the same moment. The current trace serves only as a condition;
// it does not limit which traces are drawn.
void CRecordGraph::DrawPhasors(Frame& f, CRecordChannel* reference) const
{
    if (!m_options || !m_options->showVectors || !m_cursors || GetCurrentTrace() < 0)
        return;
    for (const auto& cursor : *m_cursors) {
        if (!cursor)
            continue;
        const double t = cursor->GetTime();
        int16_t referenceAngle = 0;
        double amplitude = 0;
        // Without a reference, or when its phasor can't be read, 0 is subtracted and the angles
        // appear as measured.
        if (reference && !reference->GetPhasor(t, amplitude, referenceAngle, 1))
            referenceAngle = 0;
        const int x = m_axis->TimeToPixel(t);
        for (int i = 0; i < kMaxTraces; ++i)
            if (IsAnalog(i))
                DrawPhasor(f, m_slots[i], x, t, referenceAngle);
    }
}

void CRecordGraph::DrawPhasor(Frame& f, const TraceSlot& s, int x, double timeMs, int16_t referenceAngle) const
{
    CRecordChannel& c = *s.channel;
    double amplitude = 0;
    int16_t angle = 0;
    // The last argument picks the component: 1 is the fundamental, 0 the DC part, 2 and 3 the
    // harmonics read further down.
    if (!c.GetPhasor(timeMs, amplitude, angle, 1) || !std::isfinite(amplitude))
        return;
    // Unsigned 16-bit subtraction wraps at a full turn: 30000 less -10000 is 40000, which becomes
    // -25536, the same direction.
    angle = static_cast<int16_t>(static_cast<uint16_t>(angle) - static_cast<uint16_t>(referenceAngle));
    // Pixel rows grow downwards, so the row of 0 minus the row of the amplitude is positive for a
    // positive amplitude.
    const int h = s.scale.ValueToPixel(0) - s.scale.ValueToPixel(amplitude);
    // Seven quarters of the height: 40 pixels give 80 - 10 = 70.
    int length = 2 * h - ((2 * h) >> 3);
    if (length <= 0 || !StrictlyInside(f.plot, x))
        return;
    // The arrow starts at mid-height, so this cap keeps it within the plot vertically whatever its
    // angle; sideways it may still pass an edge.
    length = std::min(length, f.plot.Height() / 2);
    const Point origin{x, f.plot.top + f.plot.Height() / 2};
    const double a = angle * kAngleToRadians;
    // The sine is subtracted because rows grow downwards, so positive angles turn anticlockwise.
    const Point end{origin.x + static_cast<int>(length * std::cos(a)), origin.y - static_cast<int>(length * std::sin(a))};
    const int barb = length >> 3;
    const Pen old = f.dc.SelectPen(Pen::Solid(1, s.colour));
    f.dc.MoveTo(origin);
    f.dc.LineTo(end);
    for (double side : {kBarbAngle, -kBarbAngle}) {
        f.dc.MoveTo(end);
        f.dc.LineTo({end.x + static_cast<int>(barb * std::cos(a + side)), end.y - static_cast<int>(barb * std::sin(a + side))});
    }
    f.dc.SelectPen(old);

    std::vector<std::string> texts{FormatValueLabel(c, amplitude, angle)};
    double dc = 0;
    int16_t ignored = 0;
    if (c.GetPhasor(timeMs, dc, ignored, 0) && std::isfinite(dc))
        texts.push_back("DC=" + FormatValueLabel(c, dc, 0));
    // Shares refer to the fundamental's amplitude. One that rounds to 0 or can't be read adds no
    // text, so the list has one to four entries.
    for (int harmonic : {2, 3}) {
        double value = 0;
        if (!c.GetPhasor(timeMs, value, ignored, harmonic))
            continue;
        const int percent = Percent(value, amplitude);
        if (percent > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%df=%d%%", harmonic, percent);
            texts.push_back(text);
        }
    }
    // The texts stand on the side the arrow points to, clear of its shaft.
    const bool right = end.x >= origin.x;
    const unsigned format = (right ? TextFormat::kLeft : TextFormat::kRight) | TextFormat::kVCenter | TextFormat::kSingleLine
                            | TextFormat::kNoPrefix;
    f.dc.SetTextColor(s.colour);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // The first box is centred on the tip and the rest follow downwards. A box that would
        // leave the plot is dropped, but its row stays empty.
        const int top = end.y - 10 + kTextRow * static_cast<int>(k);
        const Rect r = right ? Rect{end.x + 2, top, end.x + 2 + kPhasorTextWidth, top + 20}
                             : Rect{end.x - 2 - kPhasorTextWidth, top, end.x - 2, top + 20};
        if (Within(f.plot, r))
            DrawUtf8TextRect(f.dc, texts[k], r, format);
    }
}

void CRecordGraph::DrawCursorValues(Frame& f) const
{
    const int current = GetCurrentTrace();
    if (current < 0 || !m_cursors)
        return;
    const TraceSlot& s = m_slots[current];
    f.dc.SetTextColor(s.colour);
    for (const auto& cursor : *m_cursors) {
        if (!cursor)
            continue;
        const int x = m_axis->TimeToPixel(cursor->GetTime());
        double v = 0;
        // The cursor's position is tested first, so no sample is fetched for a cursor outside the
        // plot.
        if (!StrictlyInside(f.plot, x) || !s.channel->GetScaledAt(cursor->GetTime(), v) || !std::isfinite(v))
            continue;
        const int vy = s.scale.ValueToPixel(v);
        // On screen the text starts 6 pixels above the value's row. In print it stands a full row
        // above, or just below when that would come too near the top: with the plot top at 100 and
        // the value at 120, 108 is less than 112, so 121 is used.
        int y = vy - 6;
        if (f.printing)
            y = vy - kTextRow < f.plot.top + kTextRow ? vy + 1 : vy - kTextRow;
        if (y > f.plot.bottom - 25)
            y = f.plot.bottom - 26;
        // This limit comes after the bottom one and so wins in a plot too low to satisfy both.
        if (y < f.plot.top + kTextRow)
            y = f.plot.top + 13;
        DrawUtf8Text(f.dc, x + 1, y, FormatValueLabel(*s.channel, v, 0));
    }
}
