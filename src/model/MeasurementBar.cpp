/*
 * Maps a measured value to a horizontal position and paints it as a filled bar or, for
 * frequencies, a narrow marker. The scale is fixed first, then the nominal line is drawn, and the
 * value comes last so that it lies on top. LookOf picks the colours by style, and Position does
 * the scaling.
 */
#include "model/MeasurementBar.h"

#include "model/PageNumbers.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <cstdint>
#include <optional>

using platform::CCanvasSelection;
using platform::Rect;

namespace {

constexpr int kFrequencyStyle = 5;
constexpr int kFrequencySpan = 400; // mHz either side of the nominal
constexpr int kMarkerHalfWidth = 2;
// Power bars name a brush slot that is never given one; they are filled in their outline colour.
constexpr platform::Colour kPowerFill{185, 185, 255};

struct BarLook {
    std::size_t pen;
    std::optional<std::size_t> brush; // none: the power fill
};

// Style 1 has no case of its own and shares the default with unknown numbers.
BarLook LookOf(int style)
{
    switch (style) {
    case 0: return {21, 11};
    case 2: return {8, 10};
    case 3: return {7, 6};
    case 4: return {4, std::nullopt};
    case 5: return {23, 14};
    default: return {9, 8};
    }
}

// x of `value` on the bar from `low` to `high`.
int Position(const Rect& r, int64_t value, int64_t low, int64_t high)
{
    // 64-bit arithmetic keeps the product from overflowing; the caller must ensure that high
    // differs from low. On 100 to 300, value 60 of 0 to 120 gives 100 + 200 * 60 / 120 = 200.
    return ToPixel(r.left + (r.right - r.left) * (value - low) / (high - low));
}

} // namespace

void DrawMeasurementBar(platform::CCanvas& dc, const Rect& rect, int nominal, int value, int maximum, int style)
{
    const bool frequency = style == kFrequencyStyle;
    const int64_t low = frequency ? int64_t{nominal} - kFrequencySpan : 0;
    const int64_t high = frequency ? int64_t{nominal} + kFrequencySpan : maximum;
    const int64_t top = frequency ? high : maximum;
    CCanvasSelection selection(dc);
    int barTop = rect.top + 2;
    int barBottom = rect.bottom - 5;
    if ((maximum > nominal || frequency) && high > low) {
        const int xn = Position(rect, nominal, low, high);
        if (!frequency) {
            selection.SelectPen(SharedPens().nominalRange);
            selection.SelectBrush(SharedBrushes()[15]);
            dc.Rectangle({xn, rect.top, rect.right, rect.bottom - 2});
        }
        selection.SelectPen(SharedPens().nominalMarker);
        dc.MoveTo({xn - 1, rect.top});
        dc.LineTo({xn - 1, rect.bottom - 1});
        barTop = frequency ? rect.top + 1 : rect.top;
        barBottom = rect.bottom;
    }
    const BarLook look = LookOf(style);
    selection.SelectPen(SharedPens()[look.pen]);
    selection.SelectBrush(look.brush ? SharedBrushes()[*look.brush] : platform::Brush::Solid(kPowerFill));
    if (value <= low)
        return;
    // With a maximum of 0 or less the first branch is taken, as value is above 0 here, so Position
    // does not divide by zero.
    const int xv = value >= top ? rect.right : Position(rect, value, low, high);
    // Within 4 pixels of the left edge the marker gives way to a bar starting at the edge.
    if (frequency && xv > rect.left + 4)
        dc.Rectangle({xv - kMarkerHalfWidth, barTop, xv + kMarkerHalfWidth, barBottom});
    else
        dc.Rectangle({rect.left, barTop, xv, barBottom});
}
