// CMainFrame: Device diagnostics on the connected relay or on a port opened for it.

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "comm/ComPort.h"
#include "platform/SingleLock.h"

namespace {

constexpr uint32_t kDiagnosticsLockWaitMs = 15000;

} // namespace

// The guard is tried without waiting, so a second start while diagnostics run returns at once.
void CMainFrame::OnDeviceDiagnostics()
{
    platform::CSingleLock running(&m_diagnosticsGuard);
    if (!running.Lock(0))
        return;
    bool openedHere = false;
    CComPort* port = OpenPortForService(openedHere, 0);
    if (port == nullptr)
        return;
    {
        platform::CSingleLock lock(&port->PortLock());
        if (!WaitForPortLock(*port, lock, openedHere, kDiagnosticsLockWaitMs))
            return;
        // Clears errors left on the port by earlier traffic before the diagnostics use it.
        port->ResetErrorFlags();
        if (!CDeviceDiagnostics::ConfirmReboot()) {
            // Unlocked by hand because the lock's destructor would run only on return, after the
            // disconnection. A port that was already connected stays so.
            lock.Unlock();
            if (openedHere)
                DisconnectDevice();
            return;
        }
        CDeviceDiagnostics diagnostics(*port, m_progress, m_document.Device(), m_diagnosticsTiming);
        diagnostics.Run();
        ShowReadyStatus();
    }
    if (openedHere)
        DisconnectDevice();
}
