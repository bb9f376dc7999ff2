#pragma once
// Waiting after a restart until the device runs again. A restarting relay is silent for a while,
// prints start-up lines and may come back at another rate: the watch follows those lines (or, in
// SPA-bus mode, asks until the device answers) within the waits a restart may take, and tells a
// device that was seen starting from one that stayed silent.

#include <cstdint>
#include <optional>
#include <string_view>

class CCommandTransaction;
class CComPort;
class CPortLine;
class CProgressLogDlg;

class CRestartWatch {
public:
    enum class StartupLine { Other, Starting, Finished };

    CRestartWatch(CComPort& port, CCommandTransaction& transaction);

    bool Wait(CProgressLogDlg* progress, bool lateSearch);
    // Reads start-up lines until one tells that the device is starting or has finished (true;
    // `finished` set for the latter), until none comes, or past `deadlineTick`.
    bool ScanStartupLines(CProgressLogDlg* progress, uint32_t deadlineTick, bool& linesSeen, bool& finished);

    static StartupLine Classify(std::string_view line);

private:
    // Follows the start-up lines until the waits end; whether the device was seen running,
    // nothing on cancel.
    std::optional<bool> FollowStartup(CProgressLogDlg* progress, bool& finished);

    CComPort& m_port;
    CPortLine& m_line;
    CCommandTransaction& m_transaction;
};
