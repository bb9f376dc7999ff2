#pragma once
// The main window's printing: the print dialog (or the one a test gives), the active view's
// print and preview, and the jobs that print groups, all on the window's one printer, which
// keeps what Print Setup chose.

#include "app/printing/GroupPrinterWindow.h"
#include "app/printing/ui/GroupPrintJob.h"

#include <functional>
#include <memory>

class CCaptionView;
class CParamView;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

class CGroupPrintWindow : public IGroupPrinterWindow {
public:
    using PrinterSource = std::function<QPrinter&()>;

    CGroupPrintWindow(QWidget& window, CParamView& view, CCaptionView& caption, PrinterSource printer);

    // The print dialog used from now on (tests set up a PDF file without a dialog).
    void SetPrintDialog(CGroupPrintJob::PrintDialog dialog) { m_dialog = std::move(dialog); }
    // Qt's print dialog; when printing to a file is chosen without a file, a file dialog asks
    // for it. False when either is cancelled.
    static bool RunPrintDialog(QPrinter& printer, QWidget* parent);

    // The preview of the current group page, not yet shown.
    std::unique_ptr<QPrintPreviewDialog> CreatePreview();

    void PrintActiveView() override;
    void PreviewActiveView() override;
    std::unique_ptr<IGroupPrintJob> CreateGroupPrintJob() override;
    QString DocumentTitle() const override;

private:
    void PrintGroupPage(IPrintTarget& target);

    QWidget& m_window;
    CParamView& m_view;
    CCaptionView& m_caption;
    PrinterSource m_printer;
    CGroupPrintJob::PrintDialog m_dialog;
};
