/*
 * Guards a record command's use of the relay's port. The constructor takes the guard, then the
 * online port, then its lock, and sets m_port last, so an early return leaves Port() null and the
 * caller must test it. After the work the caller runs Finish, CheckStillAnswers and ReleasePort in
 * that order, because the check talks over the port while it is still locked.
 */
#include "app/records/RecordPortSession.h"

#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "shell/ComThreadMailbox.h"

namespace {

constexpr uint32_t kPortLockWaitMs = 15000;
constexpr uint32_t kSettleMs = 100;
constexpr uint32_t kIdleDisconnectMs = 5000;

} // namespace

CRecordPortSession::CRecordPortSession(CMainFrame& frame, platform::CSemaphore& guard) : m_frame(frame), m_running(&guard)
{
    if (!m_running.Lock(0))
        return;
    platform::PumpFor(kSettleMs);
    m_waitCursor.emplace(m_frame.View());
    CDeviceConnection& connection = m_frame.Connection();
    CComPort* port = connection.GetOnlinePort();
    if (port == nullptr)
        return;
    shell::Mailbox().LastActivityTick.store(platform::TickCount());
    if (!port->IsOpen() || port->IsAborted())
        return;
    m_portLock.emplace(&port->PortLock());
    if (!connection.WaitForPortLock(*port, *m_portLock, false, kPortLockWaitMs)) {
        // Emptied so that m_portLock holds a value only while the lock is owned.
        m_portLock.reset();
        return;
    }
    m_frame.Timers().KillTimer(IFrameTimers::kIdleDisconnect);
    m_port = port;
}

void CRecordPortSession::Finish()
{
    if (m_frame.CommSettings().Settings().enableDisConTimeout != 0 && !m_frame.IsContUpdate()) {
        m_frame.Timers().SetTimer(IFrameTimers::kIdleDisconnect, kIdleDisconnectMs);
        shell::Mailbox().LastActivityTick.store(platform::TickCount());
    } else {
        m_frame.Timers().KillTimer(IFrameTimers::kIdleDisconnect);
    }
    m_frame.Connection().ShowReadyStatus();
}

void CRecordPortSession::CheckStillAnswers()
{
    if (m_port != nullptr && m_frame.IsConnected() && !shell::Mailbox().DisconnectRequest.load() &&
        !m_port->CheckAlive(true, nullptr)) {
        // The reason is stored before the request, so a thread that sees the request also finds
        // its reason.
        shell::Mailbox().AbortReason.store(shell::kAbortNoAnswer);
        shell::Mailbox().DisconnectRequest.store(true);
    }
}
