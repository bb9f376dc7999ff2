// CMainFrame: the document read again from the device (Read all settings, the command line's read
// into a file) and the device's menu read again over the model.

#include "app/MainFrame.h"
#include "app/MenuRefresh.h"
#include "app/Morvex3Doc.h"
#include "comm/CommSettings.h"
#include "comm/ComPort.h"
#include "model/Device.h"
#include "model/ParamGroup.h"

void CMainFrame::OnReadAllSettings()
{
    QString boundPath;
    if (!m_document.IsEmpty()) {
        if (m_document.HasFileName())
            boundPath = m_document.GetPathName();
        OnCloseDocument();
    }
    if (m_document.IsEmpty()) {
        OnConnectDevice();
        if (m_document.IsEmpty())
            return;
    }
    // The new reading belongs to the file the old one came from, but is not in it yet.
    if (!boundPath.isEmpty()) {
        m_document.SetPathName(boundPath);
        m_document.SetSavedAndUntitled(false);
    }
}

bool CMainFrame::ReadDeviceToFile(const std::u16string& path)
{
    if (path.empty() || !m_document.IsEmpty())
        return false;
    if (ConnectDevice(false, true)) {
        m_document.SetPathName(QString::fromStdU16String(path));
        // Bound to the named file, so that Save writes there without asking for a name.
        m_document.SetSavedAndUntitled(false);
        m_document.OnFileSave();
        DisconnectDevice();
    }
    return true;
}

bool CMainFrame::RefreshMenuFromDevice()
{
    CComPort& port = *SelectActivePort(m_commSettings->GetPortName());
    CDevice& device = m_document.Device();
    const CParamGroup* current = GetCurrentGroup();
    const std::string currentName = current != nullptr ? current->GetName() : std::string();
    const CMenuRefresh::Frame calls{[this](CParamGroup*) { m_document.SetCurrentGroup(1); },
                                    [this] { View().FillGroupList(); }};
    const CMenuRefresh::Result result =
        CMenuRefresh::RefreshMenuFromDevice(device, port, m_progress, m_language, currentName, calls);
    if (result.result != 1)
        return false;
    if (result.current != nullptr) {
        m_groupList.SelectGroup(result.current->GetIndex(), false);
        View().SelectGroup(result.current->GetIndex());
    }
    if (result.repaint)
        View().RepaintFrame();
    return true;
}
