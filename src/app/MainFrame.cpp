/*
 * Sets up the main frame, ends its worker thread on destruction and serves the print commands.
 * Print and preview hand over to the print window's active view, and only in the parameter view
 * mode. The two group commands share PrintGroups, which ignores the view mode and runs a
 * CGroupPrinter on a job the window creates. Without a print window or a device model, all four do
 * nothing.
 */
#include "app/MainFrame.h"

#include "app/CommThread.h"
#include "app/GroupPrinterWindow.h"
#include "app/Morvex3Doc.h"
#include "comm/CommSettings.h"
#include "common/SerialPortList.h"

// Until the application hands the frame its port table, no serial port counts as newly present.
class CNoSerialPorts : public ISerialPortList {
public:
    bool GetNewSerialPort(std::string&) override { return false; }
    std::vector<int> PresentPorts() const override { return {}; }
};

// Members are initialised in the order the class declares them, not in this list's order, so
// m_noPorts must be declared before m_commSettings, which dereferences it.
CMainFrame::CMainFrame(CMorvex3Doc& document)
    : m_noPorts(std::make_unique<CNoSerialPorts>()), m_commSettings(std::make_unique<CCommSettings>(*m_noPorts)),
      m_document(document)
{
}

CMainFrame::~CMainFrame()
{
    // The worker uses the frame and the document: it is gone before either.
    if (m_thread)
        StopCommThread(true);
}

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
