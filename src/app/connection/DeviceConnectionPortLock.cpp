// CDeviceConnection: how the user's commands on the user-interface thread take the port from the worker,
// and the port for commands that work with a device that need not be connected.

#include "app/connection/DeviceConnection.h"
#include "app/connection/ConnectionTicks.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "comm/ComPort.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"

namespace {

constexpr uint32_t kPortLockTryMs = 10;

} // namespace

bool CDeviceConnection::WaitForPortLock(CComPort& port, platform::CSingleLock& lock, bool disconnectOnFailure,
                                 uint32_t timeoutMs)
{
    // No new poll is asked for while the command waits.
    m_frame.Timers().KillTimer(IFrameTimers::kViewRefresh);
    const uint32_t start = platform::TickCount();
    bool gaveUp = false;
    while (!lock.Lock(kPortLockTryMs)) {
        if (port.IsAborted() || port.IsCancelled() || !port.IsOpen()) {
            gaveUp = true;
            break;
        }
        if (platform::TicksElapsed(start, timeoutMs)) {
            m_frame.Ticks().SetViewRefreshTimer();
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
    m_frame.Ticks().SetViewRefreshTimer();
    return true;
}

CComPort* CDeviceConnection::GetOnlinePort()
{
    if (!m_frame.IsConnected())
        ConnectForUser();
    return m_frame.IsConnected() ? m_document.ActivePort() : nullptr;
}

CComPort* CDeviceConnection::OpenPortForService(bool& openedHere, int mode)
{
    if (m_frame.IsConnected()) {
        openedHere = false;
        return m_document.ActivePort();
    }
    const bool skipChecks = mode == 1 || mode == 2;
    const bool skipLogin = mode == 1;
    openedHere = OpenPortAndCheckDevice(skipChecks, false, skipLogin);
    m_progress.DestroyWindow();
    return openedHere ? m_document.ActivePort() : nullptr;
}
