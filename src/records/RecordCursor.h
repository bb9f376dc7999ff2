#pragma once
// A vertical time cursor of the record view. The view owns at most five (its cursor slots); every
// chart panel reads them for its statistics, cursor values and phasors.

#include "platform/CanvasTypes.h"

#include <array>
#include <memory>

namespace platform {
class CCanvas;
}
class CTimeAxis;

class CRecordCursor {
public:
    CRecordCursor(const CTimeAxis* axis, double timeMs, const platform::Rect& rect);
    virtual ~CRecordCursor() = default;

    void SetTime(double timeMs) { m_time = timeMs; }
    double GetTime() const { return m_time; }
    void SetRect(const platform::Rect& rect) { m_rect = rect; }
    const platform::Rect& GetRect() const { return m_rect; }
    void SetGrabbed(bool on) { m_grabbed = on; }
    bool IsGrabbed() const { return m_grabbed; }
    void SetHot(bool on) { m_hot = on; }
    bool IsHot() const { return m_hot; }

    // Drawn only strictly inside the rectangle; the column drawn is what HitTest compares with.
    void Draw(platform::CCanvas& dc);
    bool HitTest(int x, int y) const;

private:
    const CTimeAxis* m_axis;
    double m_time;
    platform::Rect m_rect;
    bool m_drawn = false;
    int m_x = 0;
    bool m_grabbed = false;
    bool m_hot = false;
};

// The record view's cursor slots; an empty slot holds no cursor.
inline constexpr int kCursorSlots = 5;
using RecordCursorSlots = std::array<std::unique_ptr<CRecordCursor>, kCursorSlots>;
