/*
 * Draws a job's sheets through one painter on the printer. Begin must succeed before Canvas is
 * called, since it creates the canvas, and End takes it away again.
 */
#include "app/printing/ui/GroupPrintTarget.h"

#include "platform/PainterCanvas.h"

#include <QPrinter>

CGroupPrintTarget::CGroupPrintTarget(QPrinter& printer) : m_printer(printer) {}

CGroupPrintTarget::~CGroupPrintTarget() = default;

bool CGroupPrintTarget::Begin()
{
    if (!m_painter.begin(&m_printer))
        return false;
    m_canvas = std::make_unique<platform::CPainterCanvas>(m_painter);
    m_canvas->SetBkMode(platform::BkMode::Transparent);
    return true;
}

void CGroupPrintTarget::End(bool aborted)
{
    // The canvas draws through the painter, so it goes first; the abort comes before end(), which
    // would otherwise finish the job normally.
    m_canvas.reset();
    if (aborted)
        m_printer.abort();
    if (m_painter.isActive())
        m_painter.end();
}

platform::CCanvas& CGroupPrintTarget::Canvas()
{
    return *m_canvas;
}

platform::Size CGroupPrintTarget::Resolution() const
{
    // The paint rectangle leaves out the margins unless the layout is in full page mode.
    const QRect sheet = m_printer.pageLayout().paintRectPixels(m_printer.resolution());
    return {sheet.width(), sheet.height()};
}

bool CGroupPrintTarget::NewPage()
{
    return m_printer.newPage();
}
