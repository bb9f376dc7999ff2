#pragma once
// What a stretch of drawing selects into a canvas, given back when it ends: the first pen, brush,
// font and text colour it replaced are selected again, in that order, so that every drawing
// primitive leaves the canvas as it found it.

#include "platform/Canvas.h"

#include <optional>

namespace platform {

class CCanvasSelection {
public:
    explicit CCanvasSelection(CCanvas& dc) : m_dc(dc) {}
    CCanvasSelection(const CCanvasSelection&) = delete;
    CCanvasSelection& operator=(const CCanvasSelection&) = delete;
    ~CCanvasSelection();

    void SelectPen(const Pen& pen);
    void SelectBrush(const Brush& brush);
    void SelectFont(const Font& font);
    void SetTextColor(Colour colour);

private:
    CCanvas& m_dc;
    std::optional<Pen> m_pen;
    std::optional<Brush> m_brush;
    std::optional<Font> m_font;
    std::optional<Colour> m_textColour;
};

} // namespace platform
