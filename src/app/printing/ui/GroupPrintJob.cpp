/*
 * Takes a print job from the dialog to its last sheet. Setup fills in the printer, Begin opens the
 * sheets and puts the progress window over the disabled main window, and End undoes that. A set
 * m_target marks a running job, which the destructor aborts.
 */
#include "app/printing/ui/GroupPrintJob.h"

#include "app/printing/ui/GroupPrintProgress.h"
#include "app/printing/ui/GroupPrintTarget.h"

#include <QCoreApplication>
#include <QPrinter>

CGroupPrintJob::CGroupPrintJob(QPrinter& printer, QWidget& mainWindow, PrintDialog dialog, PrintGroup print)
    : m_printer(printer), m_mainWindow(mainWindow), m_dialog(std::move(dialog)), m_print(std::move(print))
{
}

CGroupPrintJob::~CGroupPrintJob()
{
    // A job left running (an exception on the way) still gives the window back.
    if (m_target)
        End(true);
}

bool CGroupPrintJob::Setup()
{
    return m_dialog && m_dialog(m_printer);
}

IPrintTarget* CGroupPrintJob::Begin(const QString& documentName)
{
    m_printer.setDocName(documentName);
    auto target = std::make_unique<CGroupPrintTarget>(m_printer);
    // The target stays local until the printer accepts it, so a refused start leaves m_target
    // empty and the main window enabled.
    if (!target->Begin())
        return nullptr;
    m_target = std::move(target);
    const bool toFile = m_printer.outputFormat() == QPrinter::PdfFormat || !m_printer.outputFileName().isEmpty();
    m_progress = std::make_unique<CGroupPrintProgress>(documentName, m_printer.printerName(),
                                                       toFile ? m_printer.outputFileName() : QString(),
                                                       &m_mainWindow);
    m_progress->show();
    m_mainWindow.setEnabled(false);
    return m_target.get();
}

void CGroupPrintJob::ShowPageLine(const QString& line)
{
    if (m_progress)
        m_progress->SetPageLine(line);
}

bool CGroupPrintJob::IsCancelled()
{
    // Delivers a waiting click on Cancel, so the flag read next is current.
    QCoreApplication::processEvents();
    return m_progress && m_progress->IsCancelled();
}

void CGroupPrintJob::PrintCurrentGroup(IPrintTarget& target)
{
    if (m_print)
        m_print(target);
}

void CGroupPrintJob::End(bool aborted)
{
    if (m_target)
        m_target->End(aborted);
    // An empty m_target keeps the destructor from ending the job a second time.
    m_target.reset();
    m_mainWindow.setEnabled(true);
    m_progress.reset();
}
