#include "app/MainFrame.h"

#include "app/GroupPrinterWindow.h"
#include "app/Morvex3Doc.h"

#include <memory>

CMainFrame::CMainFrame(CMorvex3Doc& document) : m_document(document) {}

// --- Printing --------------------------------------------------------------------------------------

namespace {

void PrintGroups(CMainFrame& frame, IGroupPrinterWindow* window, bool all)
{
    if (window == nullptr || !frame.DocumentHasModel())
        return;
    const std::unique_ptr<IGroupPrintJob> job = window->CreateGroupPrintJob();
    CGroupPrinter printer(frame, *job, window->DocumentTitle());
    if (all)
        printer.PrintAllGroups();
    else
        printer.PrintSelectedGroups();
}

} // namespace

void CMainFrame::OnFilePrint()
{
    if (m_viewMode == kViewParameters && m_printWindow != nullptr && DocumentHasModel())
        m_printWindow->PrintActiveView();
}

void CMainFrame::OnFilePrintPreview()
{
    if (m_viewMode == kViewParameters && m_printWindow != nullptr && DocumentHasModel())
        m_printWindow->PreviewActiveView();
}

void CMainFrame::OnPrintAllGroups()
{
    PrintGroups(*this, m_printWindow, true);
}

void CMainFrame::OnPrintSelectedGroups()
{
    PrintGroups(*this, m_printWindow, false);
}
