/*
 * Gives the framed object its fixed extent and draws it as four thin bars with the state glyph
 * inside.
 */
#include "groups/MimicFramedObject.h"

platform::Rect CMimicFramedObject::GetCellRect(int scale) const
{
    return {0, 0, kFrameWidth * scale, kFrameHeight * scale};
}

GlyphBounds CMimicFramedObject::GetGlyphBounds(const CDisplayCharSet& /*charSet*/) const
{
    // The last pixel's coordinates, 8 and 10 for the 9 x 11 frame; the glyph shown does not
    // matter, so the character set goes unused.
    return {0, 0, kFrameWidth - 1, kFrameHeight - 1};
}

void CMimicFramedObject::Draw(platform::CCanvas& canvas, const CDisplayCharSet& charSet, platform::Point origin,
                              int scale) const
{
    const int left = origin.x + x * scale;
    const int top = origin.y + y * scale;
    // The frame: one LCD pixel wide on each side.
    canvas.Rectangle({left, top, left + kFrameWidth * scale, top + scale});
    // At scale 5 this bottom bar runs from top + 50 to top + 55.
    canvas.Rectangle({left, top + (kFrameHeight - 1) * scale, left + kFrameWidth * scale, top + kFrameHeight * scale});
    canvas.Rectangle({left, top, left + scale, top + kFrameHeight * scale});
    canvas.Rectangle({left + (kFrameWidth - 1) * scale, top, left + kFrameWidth * scale, top + kFrameHeight * scale});
    // Code 0 stands for no glyph, and the frame stays empty.
    const int shown = ShownCode();
    if (shown != 0)
        charSet.DrawGlyph(canvas, left + kGlyphX * scale, top + kGlyphY * scale, shown, scale);
}

std::unique_ptr<CMimicObject> CMimicFramedObject::CopyInto() const
{
    auto copy = std::make_unique<CMimicFramedObject>();
    CopyFieldsInto(*copy);
    return copy;
}
