// CMainFrame: how the user's commands on the user-interface thread take the port from the worker,
// and the port for commands that work with a device that need not be connected.

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "comm/ComPort.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"

namespace {

constexpr uint32_t kPortLockTryMs = 10;

} // namespace

bool CMainFrame::WaitForPortLock(CComPort& port, platform::CSingleLock& lock, bool disconnectOnFailure,
                                 uint32_t timeoutMs)
{
    // No new poll is asked for while the command waits.
    Timers().KillTimer(IFrameTimers::kViewRefresh);
    const uint32_t start = platform::TickCount();
    bool gaveUp = false;
    while (!lock.Lock(kPortLockTryMs)) {
        if (port.IsAborted() || port.IsCancelled() || !port.IsOpen()) {
            gaveUp = true;
            break;
        }
        if (platform::TicksElapsed(start, timeoutMs)) {
            SetViewRefreshTimer();
            ShowReadyStatus();
            gaveUp = true;
            break;
        }
        // One turn of the event loop between tries: the worker's job goes on meanwhile.
        platform::PumpOneMessage();
    }
    if (gaveUp) {
        if (disconnectOnFailure)
            DisconnectDevice();
        return false;
    }
    SetViewRefreshTimer();
    return true;
}

CComPort* CMainFrame::GetOnlinePort()
{
    if (!m_connected)
        ConnectForUser();
    return m_connected ? m_document.ActivePort() : nullptr;
}

CComPort* CMainFrame::OpenPortForService(bool& openedHere, int mode)
{
    if (m_connected) {
        openedHere = false;
        return m_document.ActivePort();
    }
    const bool skipChecks = mode == 1 || mode == 2;
    const bool skipLogin = mode == 1;
    openedHere = OpenPortAndCheckDevice(skipChecks, false, skipLogin);
    m_progress.DestroyWindow();
    return openedHere ? m_document.ActivePort() : nullptr;
}
