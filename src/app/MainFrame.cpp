#include "app/MainFrame.h"

#include "app/CommThread.h"
#include "app/Morvex3Doc.h"
#include "comm/CommSettings.h"
#include "common/SerialPortList.h"

// Until the application hands the frame its port table, no serial port counts as newly present.
class CNoSerialPorts : public ISerialPortList {
public:
    bool GetNewSerialPort(std::string&) override { return false; }
    std::vector<int> PresentPorts() const override { return {}; }
};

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
