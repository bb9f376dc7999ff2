#include "app/frame/MainFrame.h"

#include "app/connection/CommThread.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/writing/SettingsWrite.h"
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
      m_document(document), m_settingsWrite(std::make_unique<CSettingsWrite>())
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
