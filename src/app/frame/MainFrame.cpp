#include "app/frame/MainFrame.h"

#include "app/connection/CommThread.h"
#include "app/printing/GroupPrinterWindow.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "comm/CommSettings.h"
#include "common/SerialPortList.h"

// The communication settings' view of the ports: the application's table once the frame has an
// application, no port present and none new before.
class CFramePortList : public ISerialPortList {
public:
    bool GetNewSerialPort(std::string& name) override { return m_app != nullptr && m_app->GetNewSerialPort(name); }
    std::vector<int> PresentPorts() const override
    {
        return m_app != nullptr ? m_app->PresentPorts() : std::vector<int>{};
    }
    ISerialPortList* m_app = nullptr;
};

CMainFrame::CMainFrame(CMorvex3Doc& document)
    : m_ports(std::make_unique<CFramePortList>()), m_commSettings(std::make_unique<CCommSettings>(*m_ports)),
      m_document(document)
{
}

void CMainFrame::SetApplication(CMorvex3App* app)
{
    m_app = app;
    m_ports->m_app = app;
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
