// CRecorderView: the mouse over the chart (cross-hair, split and cursor drags, rubber band,
// double-click selection, wheel zoom).

#include "records/ui/RecorderView.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

using platform::Point;
using platform::Rect;

namespace {

// The split is hot, and grabbed, this close to its row.
constexpr int kSplitReach = 4;
// The band zooms when at least this wide and high.
constexpr int kMinBand = 8;
// The strip repainted around a cross-hair line.
constexpr int kStrip = 4;

// Fractions are cut towards zero, so 12.9 becomes 12.
Point PointOf(const QPointF& p)
{
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

} // namespace

void CRecorderView::UpdateChart()
{
    // The scroll bars stand outside the chart and keep their picture.
    const Rect& chart = m_layout.Chart();
    update(QRect(chart.left, chart.top, chart.Width(), chart.Height()));
}

// Wider than the inner rectangle at the bottom: it reaches down over the time scale to 5 pixels
// above its end. A point there counts as inside the chart but cannot start a rubber band.
bool CRecorderView::IsInsideChart(Point p) const
{
    const Rect& inner = m_layout.Inner();
    return inner.left + 2 < p.x && p.x < inner.right - 2 && inner.top + 2 < p.y &&
           p.y < m_layout.BottomBand().bottom - 5;
}

// Ends each kind of drag, on release and when the pointer leaves the chart. The cursors are sorted
// only now, as a drag may have carried one past another. The stacks are told and repainted only if
// a cursor really moved.
void CRecorderView::EndDrag()
{
    m_leftDown = false;
    m_splitGrabbed = false;
    for (auto& cursor : m_cursors)
        if (cursor)
            cursor->SetGrabbed(false);
    SortCursors();
    m_band = {};
    if (m_cursorsDragged) {
        m_cursorsDragged = false;
        CursorsChanged();
        RepaintStacks();
    }
}

void CRecorderView::DragCursors(Point p)
{
    if (!ClientRect().Contains(p))
        return;
    CRecordCursor* grabbed = nullptr;
    for (auto& cursor : m_cursors)
        if (cursor && cursor->IsGrabbed())
            grabbed = cursor.get();
    if (!grabbed)
        return;
    // Locked cursors keep their distances to the grabbed one. With the grabbed cursor at 1,
    // another at 1.5 and the mouse at 1.2, the other goes to 1.2 - (1 - 1.5) = 1.7. The grabbed
    // cursor moves last, since its old time is the reference.
    if (m_locked) {
        const double grabbedTime = grabbed->GetTime();
        for (auto& cursor : m_cursors)
            if (cursor && cursor.get() != grabbed)
                cursor->SetTime(m_mouseTime - (grabbedTime - cursor->GetTime()));
    }
    grabbed->SetTime(m_mouseTime);
    // The frame is composed from the panel bitmap with the cursors drawn over it; the panels'
    // statistics and cursor values follow when the drag ends.
    m_cursorsDragged = true;
    UpdateChart();
}

// Leaving the chart ends a running drag. With the button down, the split, the cursor and the band
// are served; otherwise the cross-hair and the hot marks follow the pointer.
void CRecorderView::MouseMoved(Point p, bool leftDown)
{
    if (!IsLoaded())
        return;
    m_mouseTime = m_axis.PixelToTime(p.x);
    if (!IsInsideChart(p)) {
        // Tested before EndDrag and the reset below clear both values; a pointer that was already
        // outside causes no repaint.
        if (m_leftDown || m_mouse.x >= 0)
            update();
        EndDrag();
        m_mouse = {-1, -1};
        return;
    }
    const Rect& chart = m_layout.Chart();
    if (leftDown) {
        m_mouse = p;
        if (m_splitGrabbed)
            SetSplit(p.y);
        DragCursors(p);
        // A band is given up, not clipped, as soon as the pointer leaves the inner rectangle.
        if (m_band != Rect{}) {
            if (m_layout.Inner().Contains(p)) {
                m_band.right = p.x;
                m_band.bottom = p.y;
            } else {
                m_band = {};
            }
        }
        UpdateChart();
        return;
    }
    // The strips at the old position wipe the former cross-hair, those at the new one show it.
    for (const Point q : {m_mouse, p}) {
        update(QRect(q.x - kStrip, chart.top, 2 * kStrip + 1, chart.Height()));
        update(QRect(chart.left, q.y - kStrip, chart.Width(), 2 * kStrip + 1));
    }
    const Rect& band = m_layout.TopBand();
    update(QRect(band.left, band.top, band.Width(), band.Height()));
    m_mouse = p;
    bool changed = false;
    const bool splitHot = chart.left <= p.x && p.x < chart.right && std::abs(p.y - m_layout.SplitY()) < kSplitReach;
    changed = splitHot != m_splitHot;
    m_splitHot = splitHot;
    for (auto& cursor : m_cursors) {
        if (!cursor)
            continue;
        const bool hot = cursor->HitTest(p.x, p.y);
        changed = changed || hot != cursor->IsHot();
        cursor->SetHot(hot);
    }
    if (changed)
        update();
}

void CRecorderView::mouseMoveEvent(QMouseEvent* event)
{
    // The flag is the view's own, not the event's buttons: after a drag has ended outside the
    // chart, coming back with the button still held only hovers.
    MouseMoved(PointOf(event->position()), m_leftDown);
}

// One press starts at most one action: the split comes before a cursor, and a cursor before a new
// band.
void CRecorderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsLoaded())
        return;
    const Point p = PointOf(event->position());
    m_leftDown = true;
    const Rect& chart = m_layout.Chart();
    if (chart.left <= p.x && p.x < chart.right && std::abs(p.y - m_layout.SplitY()) < kSplitReach) {
        m_splitGrabbed = true;
        return;
    }
    for (auto& cursor : m_cursors) {
        if (cursor && cursor->HitTest(p.x, p.y)) {
            cursor->SetGrabbed(true);
            update();
            return;
        }
    }
    if (m_layout.Inner().Contains(p))
        m_band = {p.x, p.y, p.x, p.y};
}

void CRecorderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsLoaded())
        return;
    // Both are copied first, because EndDrag clears them.
    const Rect band = m_band.Normalized();
    const bool dragged = m_cursorsDragged;
    EndDrag();
    if (band.Width() >= kMinBand && band.Height() >= kMinBand && (m_upper.ZoomToBand(band) || m_lower.ZoomToBand(band)))
        Refresh();
    // After a cursor drag, EndDrag has already told the stacks.
    if (!dragged)
        CursorsChanged();
    update();
}

void CRecorderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsLoaded())
        return;
    const Point p = PointOf(event->position());
    if (!m_upper.ClickSelect(p))
        m_lower.ClickSelect(p);
    update();
}

// Zooms with the column of the last tracked pointer position. A vertical delta of zero changes
// nothing, but the event is still accepted.
void CRecorderView::wheelEvent(QWheelEvent* event)
{
    if (!IsLoaded())
        return;
    const int delta = event->angleDelta().y();
    if (delta > 0)
        Spread(m_mouse.x);
    else if (delta < 0)
        Shrink(m_mouse.x);
    event->accept();
}
