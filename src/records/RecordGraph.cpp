/*
 * Keeps a panel's trace slots, splits its rectangle between analog and digital traces, picks
 * traces by mouse and computes statistics between the first two cursors. Adding or removing traces
 * and changing the rectangle go through Layout, which recounts the kinds and hands the analog area
 * to the scales. Slots fill from the front and are emptied together, and several loops rely on
 * this by stopping at the first empty one. Stored rectangles are unscrolled; the offset is
 * subtracted when they are compared with or given as screen positions.
 */
#include "records/RecordGraph.h"

#include "records/RecordChannel.h"
#include "records/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

using platform::Colour;
using platform::Point;
using platform::Rect;

namespace {

// Slot colours repeat every six slots.
constexpr Colour kTraceColours[] = {{0, 0, 0}, {255, 0, 0}, {128, 0, 128}, {255, 0, 255}, {128, 128, 128}, {128, 0, 0}};

// Room above the digital block of a panel with analog traces, and the gap between the areas.
constexpr int kAnalogRoom = 52;
constexpr int kAreaGap = 2;
constexpr int kAnalogPreferredHeight = 48;
// A trace is picked within this many pixels of the click.
constexpr int kPickDistance = 8;

} // namespace

CRecordGraph::CRecordGraph(const CRecorderOptions* options, CTimeAxis* axis, const Rect& rect, const int* scrollOffset,
                           const RecordCursorSlots* cursors)
    : m_options(options), m_axis(axis), m_scrollOffset(scrollOffset), m_cursors(cursors), m_rect(rect),
      m_givenRect(rect), m_analogArea(rect), m_digitalArea(rect)
{
    for (int i = 0; i < kMaxTraces; ++i) {
        m_slots[i].colour = kTraceColours[i % std::size(kTraceColours)];
        m_slots[i].scale.SetScrollOffset(scrollOffset);
    }
}

bool CRecordGraph::IsAnalog(int slot) const
{
    const CRecordChannel* c = m_slots[slot].channel;
    return c && c->kind == kChannelAnalog;
}

bool CRecordGraph::AddTrace(CRecordChannel* channel)
{
    const auto free = std::find_if(m_slots.begin(), m_slots.end(), [](const TraceSlot& s) { return !s.channel; });
    if (!channel || free == m_slots.end())
        return false;
    free->channel = channel;
    free->noRangeSample = false;
    // Layout goes first, since it counts the new trace and sets the pixel range of its scale.
    Layout();
    UpdateScales();
    return true;
}

void CRecordGraph::RemoveTraces()
{
    for (TraceSlot& s : m_slots)
        s.channel = nullptr;
    m_selected = -1;
    Layout();
}

void CRecordGraph::SetRect(const Rect& rect)
{
    m_rect = rect;
    // Layout may shorten m_rect to whole digital rows; this copy keeps the full rectangle, which
    // GetScreenRect returns for a panel without analog traces.
    m_givenRect = rect;
    Layout();
}

int CRecordGraph::MoveTo(int top)
{
    SetRect({m_rect.left, top, m_rect.right, top + m_rect.Height()});
    return m_rect.bottom;
}

Rect CRecordGraph::GetScreenRect() const
{
    const Rect r = m_analogCount > 0 ? m_analogArea : m_givenRect;
    return r.Offset(0, -Offset());
}

int CRecordGraph::GetPreferredHeight() const
{
    return (m_analogCount > 0 ? kAnalogPreferredHeight : 0) + kDigitalRowHeight * m_digitalCount;
}

bool CRecordGraph::IsInPlot(Point p) const
{
    return p.x >= m_rect.left && p.x < m_rect.right && p.y >= m_rect.top - Offset() && p.y < m_rect.bottom - Offset();
}

void CRecordGraph::Layout()
{
    m_analogCount = 0;
    m_digitalCount = 0;
    for (const TraceSlot& s : m_slots) {
        if (s.channel && s.channel->kind == kChannelAnalog)
            ++m_analogCount;
        else if (s.channel && s.channel->kind == kChannelDigital)
            ++m_digitalCount;
    }
    m_analogArea = m_rect;
    m_digitalArea = m_rect;
    if (m_rect.Width() <= 0 || m_rect.Height() <= 0)
        return;
    m_rowHeight = kDigitalRowHeight;
    const int n = m_digitalCount;
    if (n > 0 && m_analogCount > 0) {
        const int a = m_rect.Height() - kAnalogRoom;
        int block = kDigitalRowHeight * n;
        // Height 200 with three digital rows leaves a = 148, so the block takes its full 60;
        // height 100 leaves 48, and the rows shrink to 16 pixels each.
        if (a < block) {
            block = std::max(a, 0);
            m_rowHeight = a / n;
        }
        m_digitalArea.top = m_rect.bottom - block;
        m_analogArea.bottom = m_digitalArea.top - kAreaGap;
    } else if (n > 0) {
        // A purely digital panel spreads its rows over the height and gives up the remainder: 70
        // pixels for three rows make 23 each, and the bottom moves up by one.
        m_rowHeight = m_rect.Height() / n;
        if (m_rect.Height() >= kDigitalRowHeight * n) {
            m_digitalArea.bottom = m_digitalArea.top + n * m_rowHeight;
            m_rect.bottom = m_digitalArea.bottom;
            m_analogArea = m_rect;
        }
    }
    for (int i = 0; i < kMaxTraces; ++i)
        if (IsAnalog(i))
            m_slots[i].scale.SetPixelRange(m_analogArea.top, m_analogArea.bottom);
}

void CRecordGraph::UpdateStatistics()
{
    const bool range = m_cursors && (*m_cursors)[0] && (*m_cursors)[1];
    double t1 = 0, t2 = 0;
    if (range) {
        t1 = std::min((*m_cursors)[0]->GetTime(), (*m_cursors)[1]->GetTime());
        t2 = std::max((*m_cursors)[0]->GetTime(), (*m_cursors)[1]->GetTime());
    }
    for (TraceSlot& s : m_slots) {
        if (!s.channel)
            break;
        if (s.channel->kind != kChannelAnalog)
            continue;
        CRecordChannel& c = *s.channel;
        s.noRangeSample = false;
        if (!range) {
            c.UpdateAverage();
            c.UpdateRms();
            c.UpdateMinMax();
            continue;
        }
        // The sample at the earlier cursor is left out and that at the later one counts: indexes
        // 10 and 15 give samples 11 to 15.
        const int first = c.TimeToIndex(t1) + 1;
        const int last = c.TimeToIndex(t2);
        if (first <= last) {
            c.GetAverage(first, last);
            c.GetRms(first, last);
        } else {
            // Both cursors on one sample: no mean of no samples, the whole record's instead, and
            // no overlay drawn from it.
            c.UpdateAverage();
            c.UpdateRms();
            s.noRangeSample = true;
        }
        c.GetMin(first, last);
        c.GetMax(first, last);
    }
}

int CRecordGraph::LastOccupiedSlot() const
{
    int last = -1;
    for (int i = 0; i < kMaxTraces && m_slots[i].channel; ++i)
        last = i;
    return last;
}

bool CRecordGraph::SelectTraceAt(int x, int y)
{
    if (!IsInPlot({x, y}))
        return false;
    const double t = m_axis->PixelToTime(x);
    int winner = -1;
    int best = kPickDistance;
    for (int i = 0; i < kMaxTraces; ++i) {
        double v = 0;
        if (!IsAnalog(i) || !m_slots[i].channel->InterpolateAt(t, v) || !std::isfinite(v))
            continue;
        const int d = std::abs(m_slots[i].scale.ValueToPixel(v) - y);
        // Strictly less: a curve 7 pixels away can win, one 8 away cannot, and of two equally near
        // the lower slot stays.
        if (d < best) {
            best = d;
            winner = i;
        }
    }
    if (winner < 0)
        return false;
    // A second click on the selected trace clears the selection.
    if (winner == m_selected) {
        m_selected = -1;
        return true;
    }
    // Drawn last, on top of the others.
    const int last = LastOccupiedSlot();
    // Whole slots change places, so colour and scale go with the channel; slot numbers held from
    // before the click may now mean another trace.
    std::swap(m_slots[winner], m_slots[last]);
    m_selected = last;
    return true;
}

CRecordChannel* CRecordGraph::GetSelectedChannel() const
{
    return m_selected >= 0 ? m_slots[m_selected].channel : nullptr;
}

int CRecordGraph::GetCurrentTrace() const
{
    if (m_selected >= 0)
        return m_selected;
    for (int i = 0; i < kMaxTraces; ++i)
        if (IsAnalog(i))
            return i;
    return -1;
}

std::string CRecordGraph::FormatValueLabel(const CRecordChannel& channel, double value, int16_t angle)
{
    const double m = std::fabs(value);
    // The limits are exclusive: 250 is written as "250.0", but exactly 100 as "100.00".
    const char* format = m > 1000 ? "%.0f %s" : m > 100 ? "%.1f %s" : m > 10 ? "%.2f %s" : m > 1 ? "%.3f %s" : "%.4f %s";
    char text[512];
    std::snprintf(text, sizeof text, format, value, channel.unit.c_str());
    std::string label = text;
    if (angle != 0) {
        // Tenths of degrees: 1800 per half turn of 32768 units, shifted as a signed number.
        int g = (angle * 1800) >> 15;
        // The sign is written apart because g / 10 would lose it below one degree: -5 would divide
        // to 0.
        label += angle < 0 ? "   [-" : "   [";
        if (angle < 0)
            g = -g;
        std::snprintf(text, sizeof text, "%d.%d]", g / 10, g % 10);
        label += text;
    }
    return label;
}
