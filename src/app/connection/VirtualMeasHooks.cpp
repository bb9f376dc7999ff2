// CVirtualMeasHooks: the virtual measurement pane woken at the end of a connect, stopped before a boot and
// while disconnecting. The worker serves it (CCommThread) through the pane the document keeps.

#include "app/connection/VirtualMeasHooks.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "shell/VirtualMeasPane.h"
#include "comm/AccessState.h"
#include "common/AccessLevelCode.h"
#include "shell/CommEvents.h"

IVirtualMeasPane* CVirtualMeasHooks::GetVirtualMeasPane(const CMorvex3Doc* document) const
{
    if (m_virtualMeas == nullptr || document == nullptr || !m_virtualMeas->SupportsDevice(document->Device()))
        return nullptr;
    return CAccessState::Current().Level() >= kAccessConfigurator ? m_virtualMeas : nullptr;
}

void CVirtualMeasHooks::HookVirtualMeas(CMorvex3Doc& document)
{
    IVirtualMeasPane* pane = GetVirtualMeasPane(&document);
    document.SetVirtualMeas(pane);
    if (pane == nullptr)
        return;
    pane->Enable(shell::CCommEvents::Current().Event(EVT_VIRTUAL_MEAS), &m_frame.Progress());
    pane->FitPaneWidth();
}

void CVirtualMeasHooks::StopVirtualMeas(CComPort* port, CProgressLogDlg* progress)
{
    if (IVirtualMeasPane* pane = GetVirtualMeasPane(&m_frame.Document()); pane != nullptr && pane->IsEnabled())
        pane->Stop(port, progress);
    HookVirtualMeas(m_frame.Document());
}

void CVirtualMeasHooks::DisconnectVirtualMeas(CComPort* port)
{
    if (m_virtualMeas == nullptr || !m_virtualMeas->SupportsDevice(m_frame.Document().Device()))
        return;
    if (m_virtualMeas->IsEnabled())
        m_virtualMeas->Stop(port, nullptr);
    m_virtualMeas->OnDisconnect();
}
