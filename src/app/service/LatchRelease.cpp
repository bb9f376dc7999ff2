/*
 * Releases the device's latches with two commands sent under the port lock. ReleaseAllLatches
 * guards against a second start, asks the user and reports a failure, while Release does the port
 * work.
 */
#include "app/service/LatchRelease.h"

#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "platform/Pump.h"
#include "platform/Semaphore.h"
#include "platform/SingleLock.h"

bool CLatchRelease::IsEnabled(bool connected, bool documentLoaded, const CComPort* port)
{
    return connected && documentLoaded && port != nullptr && !port->IsSpaBusMode();
}

bool CLatchRelease::Release(CComPort& port, CProgressLogDlg* progress, const PortLockWait& wait)
{
    platform::CSingleLock lock(&port.PortLock());
    if (!(wait ? wait(port, lock) : lock.Lock(kPortLockWaitMs)))
        return false;
    // The second command is sent only if the first succeeded, so a failure can leave the first
    // release done.
    if (!TransactionSucceeded(port.Transact("s OM_ResetLatches=#1", nullptr, kStandardPrompt, true, progress)) ||
        !TransactionSucceeded(port.Transact("s ArcResetLatchAll=#1", nullptr, kStandardPrompt, true, progress)))
        return false;
    platform::PumpFor(10);
    // A cancellation that arrives after both commands succeeded is cleared from the port and does
    // not change the result.
    if (port.IsCancelled())
        port.ResetErrorFlags();
    return true;
}

bool CLatchRelease::ReleaseAllLatches(CComPort* port, bool documentLoaded, CProgressLogDlg* progress,
                                      const PortLockWait& wait)
{
    static platform::CSemaphore guard(1, 1);
    platform::CSingleLock running(&guard);
    // Taken before the question, so a second start does not even ask.
    if (!running.Lock(0))
        return false;
    if (IHost::Current().AskMessage(kMsgReleaseLatches, 0, {}) != kResultYes)
        return false;
    if (port == nullptr || !documentLoaded || !Release(*port, progress, wait)) {
        IHost::Current().AskMessage(kMsgLatchesNotReleased, 0, {});
        return false;
    }
    return true;
}
