#pragma once
// "Release all latches": after the user's Yes, the output matrix latches and then the arc
// protection's latches are released on the device. One release at a time: a second start while
// one waits (the waits pump messages) does nothing.

class CComPort;
class CProgressLogDlg;

class CLatchRelease {
public:
    static constexpr int kAskMessage = 37;
    static constexpr int kFailedMessage = 38;
    static constexpr unsigned kPortLockWaitMs = 15000;

    // The command's enabling.
    static bool IsEnabled(bool connected, bool documentLoaded, const CComPort* port);
    // `port` is the online port, null without one; `documentLoaded` false for an empty document.
    // True when both releases were done.
    static bool ReleaseAllLatches(CComPort* port, bool documentLoaded, CProgressLogDlg* progress);

private:
    static bool Release(CComPort& port, CProgressLogDlg* progress);
};
