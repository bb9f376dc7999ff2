/*
 * Converts points and rectangles between logical and device units, and keeps the stack of saved
 * canvas states. Both directions go through Scale with the extents swapped, the origin taken off
 * before scaling and the other added after. Each result is rounded to whole units, so a round trip
 * need not return the starting point.
 */
#include "platform/CanvasState.h"

#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

int Scale(int value, int numerator, int denominator)
{
    // A zero extent leaves the distance unscaled, matching the factor 1.0 of ScaleX and ScaleY.
    if (denominator == 0)
        return value;
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

int SignOf(int v) { return v < 0 ? -1 : 1; }

} // namespace

double CanvasMapping::ScaleX() const
{
    return windowExt.cx == 0 ? 1.0 : static_cast<double>(viewportExt.cx) / windowExt.cx;
}

double CanvasMapping::ScaleY() const
{
    return windowExt.cy == 0 ? 1.0 : static_cast<double>(viewportExt.cy) / windowExt.cy;
}

Point CanvasMapping::ToDevice(Point l) const
{
    return {Scale(l.x - windowOrg.x, viewportExt.cx, windowExt.cx) + viewportOrg.x,
            Scale(l.y - windowOrg.y, viewportExt.cy, windowExt.cy) + viewportOrg.y};
}

Point CanvasMapping::ToLogical(Point d) const
{
    return {Scale(d.x - viewportOrg.x, windowExt.cx, viewportExt.cx) + windowOrg.x,
            Scale(d.y - viewportOrg.y, windowExt.cy, viewportExt.cy) + windowOrg.y};
}

Rect CanvasMapping::ToDevice(const Rect& r) const
{
    const Point a = ToDevice(Point{r.left, r.top});
    const Point b = ToDevice(Point{r.right, r.bottom});
    // Extents of opposite sign flip an axis and swap the corners, hence the normalising.
    return Rect{a.x, a.y, b.x, b.y}.Normalized();
}

Rect CanvasMapping::ToLogical(const Rect& r) const
{
    const Point a = ToLogical(Point{r.left, r.top});
    const Point b = ToLogical(Point{r.right, r.bottom});
    return Rect{a.x, a.y, b.x, b.y}.Normalized();
}

void CanvasMapping::AdjustIsotropic()
{
    if (mode != MapMode::Isotropic || windowExt.cx == 0 || windowExt.cy == 0)
        return;
    // Magnitudes are compared because a flipped axis has a negative scale. Window 100 by 100 in
    // viewport 400 by -200 gives 4 and 2, so the viewport becomes 200 by -200.
    const double sx = std::abs(ScaleX());
    const double sy = std::abs(ScaleY());
    if (sx < sy)
        viewportExt.cy = SignOf(viewportExt.cy) * static_cast<int>(std::lround(std::abs(windowExt.cy) * sx));
    else if (sy < sx)
        viewportExt.cx = SignOf(viewportExt.cx) * static_cast<int>(std::lround(std::abs(windowExt.cx) * sy));
}

int CCanvasStateStack::Save()
{
    m_saved.push_back(m_current);
    return Depth();
}

bool CCanvasStateStack::Restore(int level)
{
    // With three states saved, -1 gives index 2 and level 1 gives index 0.
    const int index = level < 0 ? Depth() + level : level - 1;
    if (level == 0 || index < 0 || index >= Depth())
        return false;
    m_current = m_saved[static_cast<std::size_t>(index)];
    // The restored entry goes too, so it must be copied out first.
    m_saved.resize(static_cast<std::size_t>(index));
    return true;
}

} // namespace platform
