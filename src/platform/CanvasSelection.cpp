/*
 * Each setter selects into the canvas at once and keeps what came back only the first time; the
 * destructor hands back what was kept and leaves alone any kind never set.
 */
#include "platform/CanvasSelection.h"

namespace platform {

CCanvasSelection::~CCanvasSelection()
{
    if (m_pen)
        m_dc.SelectPen(*m_pen);
    if (m_brush)
        m_dc.SelectBrush(*m_brush);
    if (m_font)
        m_dc.SelectFont(*m_font);
    if (m_textColour)
        m_dc.SetTextColor(*m_textColour);
}

void CCanvasSelection::SelectPen(const Pen& pen)
{
    const Pen old = m_dc.SelectPen(pen);
    // With O in the canvas, selecting A and then B must still restore O, so the second call leaves
    // m_pen alone.
    if (!m_pen)
        m_pen = old;
}

void CCanvasSelection::SelectBrush(const Brush& brush)
{
    const Brush old = m_dc.SelectBrush(brush);
    if (!m_brush)
        m_brush = old;
}

void CCanvasSelection::SelectFont(const Font& font)
{
    const Font old = m_dc.SelectFont(font);
    if (!m_font)
        m_font = old;
}

void CCanvasSelection::SetTextColor(Colour colour)
{
    const Colour old = m_dc.SetTextColor(colour);
    if (!m_textColour)
        m_textColour = old;
}

} // namespace platform
