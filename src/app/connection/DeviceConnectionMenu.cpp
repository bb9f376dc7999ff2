// CDeviceConnection: the device's menu read into the model, at a connect and again on request.

#include "app/connection/DeviceConnection.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/MainFrame.h"
#include "app/service/MenuRefresh.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"

// Reads the device's menu into the model and shows the result in the group list.
// ReadMenuAndFillGroupList rebuilds the list under the model change lock and refills the view only
// after that lock is released. RefreshMenuFromDevice leaves the reading to CMenuRefresh and gives
// it two callbacks, one to set the current group and one to refill the list.
bool CDeviceConnection::ReadMenuAndFillGroupList(CDevice& device, CComPort& port, CProgressLogDlg* progress, bool lazy,
                                                 bool reload)
{
    int read = 0;
    {
        // A new group list: nothing of the worker's or of a drawing may walk the old one.
        CModelChangeLock change(device.ModelGuard());
        change.Lock(platform::kInfinite);
        read = device.ReadMenu(&port, lazy, reload, progress);
    }
    // A result of 1 is not enough: if the port was cancelled or stopped responding, the view's
    // list stays as it was.
    if (read != 1 || port.IsCancelled() || port.IsNotResponding())
        return false;
    View().FillGroupList();
    return true;
}

int CDeviceConnection::RefreshMenuFromDevice()
{
    CComPort* port = SelectActivePort(m_frame.CommSettings().GetPortName());
    CDevice& device = m_document.Device();
    const CParamGroup* current = m_frame.GetCurrentGroup();
    // Taken before the refresh, so the group is handed over by name; empty when none is current.
    const std::string currentName = current != nullptr ? current->GetName() : std::string();
    const CMenuRefresh::Frame calls{
        [this](CParamGroup* group) {
            if (group != nullptr)
                m_document.SetCurrentGroup(group->GetIndex());
        },
        [this] { View().FillGroupList(); }};
    const CMenuRefresh::Result result =
        CMenuRefresh::RefreshMenuFromDevice(device, *port, m_progress, m_frame.Language(), currentName, calls);
    if (result.current != nullptr) {
        m_frame.ShowGroup(result.current->GetIndex());
    }
    if (result.repaint)
        View().RepaintFrame();
    return result.result;
}
