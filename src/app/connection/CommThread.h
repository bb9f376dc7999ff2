#pragma once
// The communication worker thread: from a successful connect to the disconnect it serves the
// requests that the user-interface side signals (CommEvents), one at a time and the lowest
// signalled first, and reports back only through the mailbox (ComThreadMailbox) that the frame's
// timers read. It writes settings, refreshes and polls the current group, keeps the login alive,
// watches the record list, triggers recordings, sends the clock and reads the groups not read yet.
//
// Every job takes the port lock itself: the silent ones only try it and do nothing while the port
// is busy, the writes wait up to 5000 ms. Each job also holds the device's model guard shared, so
// that a change of the model's structure on the user-interface thread never runs under it.
//
// The connection starts the thread (CDeviceConnection::StartCommThread) and stops it (StopCommThread: the
// stop event, the disconnect request and the port's abort flag), and only then lets the port and
// the document go; the object joins its thread when it is destroyed.

#include "common/ProgressLogDlg.h"
#include "shell/CommEvent.h"
#include "shell/WorkerRequests.h"

#include <cstdint>
#include <mutex>
#include <thread>

class CComPort;
class CDevice;
class CMainFrame;
class CMorvex3Doc;
class CParamGroup;

class CCommThread : public shell::IWorkerRequests {
public:
    // A write waits this long for the port (and the model guard) before it is dropped.
    static constexpr uint32_t kWriteLockMs = 5000;
    // A progress window that the user leaves open is taken down after this long.
    static constexpr uint32_t kWindowKeptMs = 600000;
    static constexpr uint32_t kWindowSliceMs = 200;
    // While a held request waits for its window to close.
    static constexpr uint32_t kHoldSliceMs = 20;

    CCommThread(CMainFrame& frame, CMorvex3Doc& document);
    ~CCommThread() override;
    CCommThread(const CCommThread&) = delete;
    CCommThread& operator=(const CCommThread&) = delete;

    // Starts the thread; false when the system would not give one.
    bool Start();
    // Waits for the thread to return; call once ThreadRunning is clear (it then returns at once).
    void Join();

    // Any thread may ask for a job.
    void Signal(CommEvent event) override;

private:
    // CMainFrame::CommThreadProc.
    void Run();
    // The link is gone or the thread is asked to go: a disconnect request, no model, no open port
    // or an aborted one.
    bool MustLeave() const;
    // Steps 5 to 14 for one request; false when the thread must end.
    bool ServeRequest(int event);
    // The job of `event`; true when it counts as handled.
    bool ServeJob(int event, CParamGroup& group, CComPort& port);
    // After a refresh, a silent write and the recorder status: the relogin a failed poll asked for
    // and the record list. False when the thread must end.
    bool CheckRecordList(CComPort& port, bool& handled);
    // A handled job that left the port without response ends the connection; false when the lock
    // was busy and the request is simply over.
    bool CheckLink(CComPort& port, bool handled);
    // A window left open by errors stays until the user closes it (or 10 minutes).
    void KeepWindowOpen(const CComPort& port);

    // The jobs (CommThreadJobs.cpp).
    bool PollView(CParamGroup& group, CComPort& port);
    bool RefreshGroup(CParamGroup& group, CComPort& port);
    bool ReadFlaggedGroups(CParamGroup& group, CComPort& port);
    bool RefreshAfterWrite(CComPort& port);
    bool Relogin(CComPort& port);
    bool TriggerRecording(CComPort& port);
    bool ServeVirtualMeasurement(CComPort& port);
    bool Write(CParamGroup& group, CComPort& port, int kind, bool silent);

    // The thread's own window, shown only by the jobs that show progress.
    void ShowProgressWindow();
    // Closed when the user did not stop, the port has no error and the window counted none.
    void CloseWindowUnlessErrors(const CComPort& port);
    // The end of a refresh or a read: a cancel resets the port's flags and is not handled.
    bool FinishRead(CComPort& port);
    // The group's page lock, waited for while a drawing holds it (a drawing is short); none when
    // the port was aborted or the disconnect asked for meanwhile.
    bool WaitForPage(CParamGroup& group, const CComPort& port, std::unique_lock<std::recursive_mutex>& page) const;

    CMainFrame& m_frame;
    CMorvex3Doc& m_document;
    std::thread m_thread;
    CProgressLogDlg m_progress;
    int m_language = 0;
    bool m_pollMeasurements = false;
    bool m_pollToggle = false;
    // A poll of an item-table group failed: the next check logs in again first.
    bool m_reloginMark = false;
    // The boot answers of the request being served.
    bool m_askRebootNow = false;
    bool m_rebootNeeded = false;
};
