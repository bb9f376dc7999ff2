// CDeviceConnection: starting and stopping the communication worker, and the device work it does for the
// frame (refreshing a group, writing, the clock).

#include "app/connection/CommThread.h"
#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "comm/ComPort.h"
#include "common/Host.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"
#include "shell/WorkerRequests.h"

namespace {

constexpr uint32_t kUserActivityHoldOffMs = 1500;
constexpr uint32_t kUserActivityForgetMs = 30000;


} // namespace

void CDeviceConnection::StartCommThread()
{
    if (!m_frame.IsConnected()) {
        IHost::Current().ShowSystemMessage("Unable to start com thread. ZOLTCFG is not online!", "", SystemIcon::Warning);
        return;
    }
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    shell::CCommEvents& events = shell::CCommEvents::Current();
    events.Reset(EVT_STOP);
    mailbox.RedrawParamView.store(false);
    mailbox.DisconnectRequest.store(false);
    mailbox.RebootNeeded.store(false);
    events.Reset(EVT_POLL_VIEW);
    events.Reset(EVT_WRITE_CHANGED);
    events.Reset(EVT_WRITE_CHANGED_SILENT);
    if (mailbox.ThreadRunning.load())
        return;
    // A thread that ended by itself (a lost link) is joined before a new one takes its place.
    if (m_thread)
        m_thread->Join();
    m_thread = std::make_unique<CCommThread>(m_frame, m_document);
    // Marked running before it starts, so that a stop right after this waits for it.
    mailbox.ThreadRunning.store(true);
    if (!m_thread->Start()) {
        mailbox.ThreadRunning.store(false);
        m_thread.reset();
        return;
    }
    shell::IWorkerRequests::SetCurrent(m_thread.get());
}

bool CDeviceConnection::WaitForThreadEnd(uint32_t ms)
{
    // Short slices: the window stays alive and the worker may still need the port the user's
    // waits give up at once (the abort flag).
    platform::PumpUntil(ms, {}, [] { return !shell::Mailbox().ThreadRunning.load(); });
    return !shell::Mailbox().ThreadRunning.load();
}

void CDeviceConnection::StopCommThread(bool wait)
{
    platform::CSingleLock guard(&m_stopGuard);
    if (!guard.Lock(0))
        return;
    CComPort* port = SelectActivePort({});
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    if (!mailbox.ThreadRunning.load()) {
        shell::IWorkerRequests::SetCurrent(nullptr);
        if (m_thread)
            m_thread->Join();
        m_thread.reset();
        port->ResumeAfterAbort();
        return;
    }
    shell::CCommEvents::Current().Signal(EVT_STOP);
    mailbox.DisconnectRequest.store(true);
    port->Abort();
    if (!wait)
        return;
    if (!WaitForThreadEnd(kThreadStopWaitMs))
        IHost::Current().ShowSystemMessage("Serial thread running!", "", SystemIcon::Warning);
    port->ResumeAfterAbort();
    if (!WaitForThreadEnd(kThreadStopWaitMs)) {
        IHost::Current().ShowSystemMessage("Serial thread still running!", "", SystemIcon::Warning);
        // The port and the model stay the worker's until it has gone: without this wait the
        // disconnect would close the port and clear the model under it.
        port->Abort();
        while (!WaitForThreadEnd(kThreadStopWaitMs)) {
        }
        port->ResumeAfterAbort();
    }
    shell::IWorkerRequests::SetCurrent(nullptr);
    m_thread->Join();
    m_thread.reset();
    mailbox.DisconnectRequest.store(false);
}

bool CDeviceConnection::IsCommThreadRunning() const
{
    return shell::Mailbox().ThreadRunning.load();
}

void CDeviceConnection::ResetPollEvents()
{
    shell::CCommEvents::Current().Reset(EVT_POLL_VIEW);
    shell::CCommEvents::Current().Reset(EVT_RECORDER_STATUS);
}

uint32_t CDeviceConnection::GetPollHoldOff(CMorvex3Doc& document, const CParamGroup& group)
{
    const uint32_t now = platform::TickCount();
    uint32_t end = document.GetUserActivityTick() + kUserActivityHoldOffMs;
    if (end - now > kUserActivityForgetMs) {
        document.SetUserActivityTick(0);
        end = 0;
    }
    const uint32_t due = std::max(end, group.GetRefreshDue());
    return now < due ? due - now : 0;
}

void CDeviceConnection::RefreshGroupFromDevice(CParamGroup& group, CMorvex3Doc& document, CComPort& port,
                                        CProgressLogDlg* progress, bool skipChanged)
{
    if (progress != nullptr) {
        std::string name;
        port.GetPortName(name);
        progress->SetOperation(kRefreshOperation, name);
        progress->AddLine(progress->GetLanguage() == 1 ? "LUETAAN AKTIIVINEN NÄYTTÖ" : "REFRESHING CURRENT GROUP");
    }
    port.EnsureAccessLevel(progress);
    for (CParamGroup* member : document.Device().GetLinkedGroups(group)) {
        if (member == nullptr || port.IsCancelled() || port.IsNotResponding())
            continue;
        if ((skipChanged && member->HasChanges()) || shell::Mailbox().DisconnectRequest.load() || port.IsAborted())
            break;
        member->Refresh(&port, progress, false, CParamGroup::kFullRefreshMask);
    }
}
