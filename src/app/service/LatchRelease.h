#pragma once
// "Release all latches": after the user's Yes, the output matrix latches and then the arc
// protection's latches are released on the device. One release at a time: a second start while
// one waits (the waits pump messages) does nothing.

#include "app/frame/PortLockWait.h"

class CComPort;
class CProgressLogDlg;

class CLatchRelease {
public:
    static constexpr unsigned kPortLockWaitMs = 15000;

    // The command's enabling.
    static bool IsEnabled(bool connected, bool documentLoaded, const CComPort* port);
    // `port` is the online port, null without one; `documentLoaded` false for an empty document.
    // True when both releases were done. `wait` takes the port lock (a plain wait of
    // kPortLockWaitMs without one).
    static bool ReleaseAllLatches(CComPort* port, bool documentLoaded, CProgressLogDlg* progress,
                                  const PortLockWait& wait = {});

private:
    static bool Release(CComPort& port, CProgressLogDlg* progress, const PortLockWait& wait);
};
