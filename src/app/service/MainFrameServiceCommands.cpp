// CMainFrame: the commands that work on the connected relay outside its settings (releasing the
// latches, the external IO search, reading its menu again) and the device search that finds a
// relay to connect to.

#include "app/service/ExternalIoDetection.h"
#include "app/service/LatchRelease.h"
#include "app/frame/MainFrame.h"
#include "app/service/MenuRefresh.h"
#include "app/document/Morvex3Doc.h"
#include "comm/CommSettings.h"
#include "comm/ComPort.h"
#include "comm/DeviceSearch.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/SingleLock.h"

namespace {

constexpr uint32_t kCommandPortLockWaitMs = 15000;

} // namespace

PortLockWait CMainFrame::PumpingPortLockWait()
{
    return [this](CComPort& port, platform::CSingleLock& lock) {
        return WaitForPortLock(port, lock, false, kCommandPortLockWaitMs);
    };
}

CComPort* CMainFrame::ConnectedPort() const
{
    return m_connected ? m_document.ActivePort() : nullptr;
}

void CMainFrame::OnReleaseLatches()
{
    // The command is only offered online, so the port is there without connecting first.
    CLatchRelease::ReleaseAllLatches(ConnectedPort(), DocumentHasModel(), &m_progress, PumpingPortLockWait());
}

void CMainFrame::OnDetectExternalIo()
{
    CComPort* port = ConnectedPort();
    if (port == nullptr)
        return;
    CExternalIoDetection detection(*port, m_progress, m_language);
    detection.Run(PumpingPortLockWait());
}

void CMainFrame::OnRefreshMenu()
{
    RefreshMenuFromDevice();
}

int CMainFrame::RefreshMenuFromDevice()
{
    CComPort* port = SelectActivePort(m_commSettings->GetPortName());
    CDevice& device = m_document.Device();
    const CParamGroup* current = GetCurrentGroup();
    const std::string currentName = current != nullptr ? current->GetName() : std::string();
    const CMenuRefresh::Frame calls{
        [this](CParamGroup* group) {
            if (group != nullptr)
                m_document.SetCurrentGroup(group->GetIndex());
        },
        [this] { View().FillGroupList(); }};
    const CMenuRefresh::Result result =
        CMenuRefresh::RefreshMenuFromDevice(device, *port, m_progress, m_language, currentName, calls);
    if (result.current != nullptr) {
        m_document.SetCurrentGroup(result.current->GetIndex());
        View().SelectGroup(result.current->GetIndex());
    }
    if (result.repaint)
        View().RepaintFrame();
    return result.result;
}

void CMainFrame::OnSearchDevices()
{
    CDeviceSearch search;
    search.SetSettings(m_commSettings.get());
    search.SetPorts(&m_document.TcpPort(), &m_document.SerialPort());
    View().RunSelectDevice(search);
}
