/*
 * Paints the arrow and switch icons in code, in a grey inactive and a green active look. Both
 * kinds take the same path: a transparent bitmap, a canvas that draws on it inside a block, then
 * the finished bitmap is returned. The two looks are shared, so a colour changed there changes
 * arrows and switches alike.
 */
#include "model/ArrowIcons.h"

#include "platform/PainterCanvas.h"

#include <span>

using platform::CBitmap;
using platform::Colour;
using platform::Point;

namespace {

constexpr int kIconSize = 32;

struct ArrowLook {
    Colour fill;
    Colour outline;
};

constexpr ArrowLook kInactive{{160, 160, 160}, {88, 88, 88}};
constexpr ArrowLook kActive{{61, 205, 88}, {0, 110, 30}};

CBitmap DrawArrow(std::span<const Point> triangle, const ArrowLook& look, const QString& name)
{
    CBitmap icon = CBitmap::Transparent(kIconSize, kIconSize, name);
    {
        // The inner block ends the canvas before the bitmap is returned, so nothing is still
        // drawing on it.
        platform::CPainterCanvas dc(icon);
        dc.SelectPen(platform::Pen::Solid(1, look.outline));
        dc.SelectBrush(platform::Brush::Solid(look.fill));
        dc.Polygon(triangle);
    }
    return icon;
}

} // namespace

// Both triangles have a base of 14 pixels and a depth of 11, one turned against the other: the up
// arrow runs from row 31 to row 20, the right arrow from column 20 to column 31.
ArrowIconSet MakeArrowIcons()
{
    // Up: the tip above the base's middle, the base on the last row.
    const Point up[] = {{9, 31}, {23, 31}, {16, 20}};
    // Right: the tip on the last column at the middle row.
    const Point right[] = {{20, 8}, {20, 22}, {31, 15}};
    ArrowIconSet set;
    set.up = DrawArrow(up, kInactive, "arrow up");
    set.upActive = DrawArrow(up, kActive, "arrow up active");
    set.right = DrawArrow(right, kInactive, "arrow right");
    set.rightActive = DrawArrow(right, kActive, "arrow right active");
    return set;
}

ToggleIconSet MakeToggleIcons()
{
    const auto draw = [](bool on, const QString& name) {
        CBitmap icon = CBitmap::Transparent(kIconSize, kIconSize, name);
        {
            platform::CPainterCanvas dc(icon);
            const ArrowLook& look = on ? kActive : kInactive;
            dc.SelectPen(platform::Pen::Solid(1, look.outline));
            dc.SelectBrush(platform::Brush::Solid(look.fill));
            dc.RoundRect({4, 12, 28, 25}, {12, 12});
            dc.SelectBrush(platform::Brush::Solid(platform::kWhite));
            // The knob is 11 by 11 in both states and only moves by 13 pixels, from 4 to 17, so
            // that it ends flush with the slot's edge at 4 or 28.
            dc.Ellipse(on ? platform::Rect{17, 13, 28, 24} : platform::Rect{4, 13, 15, 24});
        }
        return icon;
    };
    ToggleIconSet set;
    set.on = draw(true, "toggle on");
    set.off = draw(false, "toggle off");
    return set;
}
