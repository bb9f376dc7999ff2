#pragma once
// "Detect External IO": the device searches its extension bus for IO devices while the progress
// window shows how far it got and lists every device found (protocol, address, bit rate,
// parity). Stop ends the search on the device. One detection at a time.

#include "app/frame/PortLockWait.h"

#include <string>
#include <utility>

class CComPort;
class CProgressLogDlg;

class CExternalIoDetection {
public:
    enum class Outcome {
        NotStarted, // one runs already, or the port could not be had
        Finished,   // the device ended the search
        Stopped,    // the user stopped it
        Failed,     // an exchange failed: a disconnection is requested
        Cancelled,  // cancelled while starting: a disconnection is requested
    };
    static constexpr unsigned kPortLockWaitMs = 15000;
    static constexpr int kOperation = 30;
    static constexpr int kFullProgress = 6265;

    static bool IsEnabled(bool connected, int accessLevel);
    // The upper and lower bars for a progress reply: tenths of the whole, and the rest.
    static std::pair<int, int> ProgressBars(int reply);

    CExternalIoDetection(CComPort& port, CProgressLogDlg& progress, int language);
    // `wait` takes the port lock (a plain wait of kPortLockWaitMs without one).
    Outcome Run(const PortLockWait& wait = {});

private:
    enum class Step { Done, Failed, Cancelled };
    Step Exchange(const std::string& command, std::string* reply = nullptr);
    bool Start();
    // One round of polling; false once the device ended or the user stopped.
    bool Poll();
    void ListNewDevices(int count);
    void Log(const char* english);
    void ResetBars();
    Outcome Finish();

    CComPort& m_port;
    CProgressLogDlg& m_progress;
    int m_language;
    bool m_failed = false;
    bool m_stopped = false;
    int m_lastProgress = 0;
    int m_listed = 0;
};
