/*
 * Builds the parts the frame owns, ties them to the document and the application, and undoes the
 * document's tie at the end. The communication settings ask the port list for serial ports, and it
 * passes the question on to the application. Calls to disconnect or to read the device into a file
 * go on to the connection.
 */
#include "app/frame/MainFrame.h"

#include "app/connection/ConnectionTicks.h"
#include "app/connection/DeviceConnection.h"
#include "app/connection/VirtualMeasHooks.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "comm/CommSettings.h"
#include "records/VirtualMeas.h"
#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"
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

// Members are built in the header's order, not this list's: the port list must stay declared
// before the communication settings, which take a reference to it.
CMainFrame::CMainFrame(CMorvex3Doc& document)
    : m_document(document), m_ports(std::make_unique<CFramePortList>()),
      m_commSettings(std::make_unique<CCommSettings>(*m_ports)),
      m_xrioImport(std::make_unique<CXRioImportDlg>()), m_xrioExport(std::make_unique<CXRioExportDlg>()),
      m_virtualMeasView(std::make_unique<CVirtualMeas>()), m_virtualMeas(std::make_unique<CVirtualMeasHooks>(*this)), m_ticks(std::make_unique<CConnectionTicks>(*this)),
      m_connection(std::make_unique<CDeviceConnection>(*this))
{
    m_virtualMeas->SetVirtualMeasPane(m_virtualMeasView.get());
    m_document.SetVirtualMeas(m_virtualMeasView.get());
}

void CMainFrame::SetApplication(CMorvex3App* app)
{
    m_app = app;
    // The port list keeps its own copy of the pointer, so both change together; null brings back
    // the empty answers.
    m_ports->m_app = app;
}

CMainFrame::~CMainFrame()
{
    // The worker uses the frame and the document: it is gone before either.
    m_connection.reset();
    // The document outlives this view and would keep a dangling pointer; a different view set
    // there since is left alone.
    if (m_document.VirtualMeas() == m_virtualMeasView.get())
        m_document.SetVirtualMeas(nullptr);
}

std::string CMainFrame::Text(const char* english, const char* finnish) const
{
    return m_language == 1 ? finnish : english;
}

void CMainFrame::DisconnectDevice()
{
    m_connection->DisconnectDevice();
}

bool CMainFrame::ReadDeviceToFile(const std::u16string& path)
{
    return m_connection->ReadDeviceToFile(path);
}
