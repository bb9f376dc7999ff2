/*
 * Joins the window's printer, the print dialog and the parameter view. Printing and preview hand
 * the printer to the view's PrintPages, while a group job calls back into PrintGroupPage with a
 * sheet it has prepared. Both ways fetch the printer through m_printer when the command starts.
 */
#include "app/printing/ui/GroupPrintWindow.h"

#include "app/view/ui/CaptionView.h"
#include "app/view/ui/ParamView.h"
#include "common/Host.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

CGroupPrintWindow::CGroupPrintWindow(QWidget& window, CParamView& view, CCaptionView& caption, PrinterSource printer)
    : m_window(window), m_view(view), m_caption(caption), m_printer(std::move(printer)),
      m_dialog([this](QPrinter& p) { return RunPrintDialog(p, &m_window); })
{
}

bool CGroupPrintWindow::RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A PDF printer needs a file name; one already set is kept without asking.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        const QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("Print to File"), QString(),
                                                          QStringLiteral("PDF (*.pdf)"));
        if (file.isEmpty())
            return false;
        printer.setOutputFileName(file);
    }
    return true;
}

std::unique_ptr<QPrintPreviewDialog> CGroupPrintWindow::CreatePreview()
{
    auto preview = std::make_unique<QPrintPreviewDialog>(&m_printer(), &m_window);
    // The dialog asks for the pages whenever it needs them anew, so the view has to outlive it.
    QObject::connect(preview.get(), &QPrintPreviewDialog::paintRequested, preview.get(),
                     [this](QPrinter* printer) { m_view.PrintPages(*printer); });
    return preview;
}

void CGroupPrintWindow::PrintActiveView()
{
    QPrinter& printer = m_printer();
    if (!m_dialog || !m_dialog(printer))
        return;
    // A negative result means the job did not start; other results pass silently.
    if (m_view.PrintPages(printer) < 0)
        IHost::Current().ShowSystemMessage("Could not start print job.", std::string(), SystemIcon::Warning);
}

void CGroupPrintWindow::PreviewActiveView()
{
    CreatePreview()->exec();
}

std::unique_ptr<IGroupPrintJob> CGroupPrintWindow::CreateGroupPrintJob()
{
    // The job gets a copy of m_dialog, so a later SetPrintDialog does not reach it, and its
    // callback points to this object, which must outlive the job.
    return std::make_unique<CGroupPrintJob>(m_printer(), m_window, m_dialog,
                                            [this](IPrintTarget& target) { PrintGroupPage(target); });
}

QString CGroupPrintWindow::DocumentTitle() const
{
    // The document's own name comes with its file operations; until then every document is new.
    return QStringLiteral("Untitled");
}

void CGroupPrintWindow::PrintGroupPage(IPrintTarget& target)
{
    platform::CCanvas& dc = target.Canvas();
    // OnPrint may change the canvas state; restoring it gives the next group the same start.
    const int saved = dc.SaveDC();
    m_view.Core().OnPrint(dc, target.Resolution(), 1,
                          [this](platform::CCanvas& header) { m_caption.DrawHeader(header, true); });
    dc.RestoreDC(saved);
}
