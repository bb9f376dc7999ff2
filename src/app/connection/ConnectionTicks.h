#pragma once
// The connection's timers. Their ticks are the only place where the window looks at what the
// worker reported in the mailbox; they repaint, disconnect, ask about a restart, count down an
// idle link, tell the worker's poll time and ask the worker for the periodic device work. The
// frame owns them; the window's timers (IFrameTimers) call OnTimer.

#include <cstdint>

class CComPort;
class CDevice;
class CMainFrame;
class CMorvex3Doc;
class CParamGroup;
class IFrameView;

class CConnectionTicks {
public:
    explicit CConnectionTicks(CMainFrame& frame);

    void SetViewRefreshTimer();
    void StartSessionTimers();
    void KillSessionTimers();

    // Every tick of the window's timers, by id (IFrameTimers' ids). A dialog it opens keeps the
    // mailbox closed to further ticks until it is closed.
    void OnTimer(int id);
    // The steps the ticks share and that the worker's tests drive: the mailbox, the view poll
    // (four polls, then a recorder-status check) and the keep-alive; each does nothing offline.
    void OnMailboxTick();
    void OnViewRefreshTick();
    void OnRecorderPollTick();
    void SetRecorderPollTimer();
    bool LoadAutoReadRecordsSetting();
    void ClearAutoReadRecordsFlag();
    bool CheckAutoReadRecords(CDevice& device);
    void LoadContUpdateSetting();
    bool IsInTimerDialog() const { return m_inTimerDialog; }

private:
    IFrameView& View();
    bool CountDownIdleLink();
    void RefreshViewTick(CComPort& port, CParamGroup& group);
    bool PortStillPresent(CComPort& port);
    void ShowPollStatus(CComPort& port, CParamGroup& group);
    bool HasUnwrittenChanges(CParamGroup& group);
    void BootDeviceFromTimer();

    CMainFrame& m_frame;
    CMorvex3Doc& m_document;
    bool m_inTimerDialog = false;
    int m_pollCounter = 0;
};
