/*
 * Turns a cursor's time into a pixel column through the linked axis and draws it as a vertical
 * line. Draw stores the column and whether it was painted, and HitTest answers from these, so a
 * new time counts only after the next Draw.
 */
#include "records/RecordCursor.h"

#include "platform/Canvas.h"
#include "records/TimeAxis.h"

#include <cstdlib>

using platform::Colour;
using platform::Pen;
using platform::PenStyle;

namespace {

constexpr Colour kCursorBlue{0, 0, 255};
constexpr Colour kCursorHot{196, 64, 128};
constexpr int kHitDistance = 5;

} // namespace

CRecordCursor::CRecordCursor(const CTimeAxis* axis, double timeMs, const platform::Rect& rect)
    : m_axis(axis), m_time(timeMs), m_rect(rect)
{
}

void CRecordCursor::Draw(platform::CCanvas& dc)
{
    const int x = m_axis->TimeToPixel(m_time);
    m_drawn = m_rect.left < x && x < m_rect.right;
    if (!m_drawn)
        return;
    m_x = x;
    const Pen pen = m_grabbed ? Pen{PenStyle::Dot, 1, kCursorBlue}
                    : m_hot   ? Pen::Solid(3, kCursorHot)
                              : Pen::Solid(1, kCursorBlue);
    const Pen old = dc.SelectPen(pen);
    dc.MoveTo({x, m_rect.top});
    dc.LineTo({x, m_rect.bottom});
    dc.SelectPen(old);
}

bool CRecordCursor::HitTest(int x, int y) const
{
    // Strict, so a line at column 100 is hit from 96 to 104.
    return m_drawn && std::abs(x - m_x) < kHitDistance && m_rect.top <= y && y <= m_rect.bottom;
}
