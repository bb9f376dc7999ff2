#pragma once
// A job that prints groups on a Qt printer: the print dialog the window gives, the painter over
// the job's sheets, the progress window with its Cancel, and the main window disabled meanwhile.

#include "app/printing/GroupPrinter.h"

#include <functional>
#include <memory>

class CGroupPrintProgress;
class CGroupPrintTarget;
class QPrinter;
class QWidget;

class CGroupPrintJob : public IGroupPrintJob {
public:
    // The print dialog: true when the user chose to print (the printer set up as chosen).
    using PrintDialog = std::function<bool(QPrinter&)>;
    // Draws the current group onto a sheet.
    using PrintGroup = std::function<void(IPrintTarget&)>;

    CGroupPrintJob(QPrinter& printer, QWidget& mainWindow, PrintDialog dialog, PrintGroup print);
    ~CGroupPrintJob() override;

    bool Setup() override;
    IPrintTarget* Begin(const QString& documentName) override;
    void ShowPageLine(const QString& line) override;
    bool IsCancelled() override;
    void PrintCurrentGroup(IPrintTarget& target) override;
    void End(bool aborted) override;

private:
    QPrinter& m_printer;
    QWidget& m_mainWindow;
    PrintDialog m_dialog;
    PrintGroup m_print;
    std::unique_ptr<CGroupPrintTarget> m_target;
    std::unique_ptr<CGroupPrintProgress> m_progress;
};
