#pragma once
// What the record commands that talk to the relay share around their work: the command's guard
// tried without waiting, messages pumped a moment, the wait cursor, the online port checked and
// locked (15 s at most) and the idle-disconnect timer stopped; afterwards the idle timer again,
// the ready status and the check that the relay still answers. The port lock goes before the
// guard.

#include "app/frame/FrameView.h"
#include "platform/Semaphore.h"
#include "platform/SingleLock.h"

#include <optional>

class CComPort;
class CMainFrame;

class CRecordPortSession {
public:
    CRecordPortSession(CMainFrame& frame, platform::CSemaphore& guard);
    CRecordPortSession(const CRecordPortSession&) = delete;
    CRecordPortSession& operator=(const CRecordPortSession&) = delete;

    // The locked port; none when the command is not to run.
    CComPort* Port() const { return m_port; }
    // The idle-disconnect timer restarted (or kept off) and the ready status.
    void Finish();
    // A relay that no longer answers, while no disconnect is asked for yet: a disconnect with
    // that reason.
    void CheckStillAnswers();
    void ReleasePort() { m_portLock.reset(); }

private:
    CMainFrame& m_frame;
    platform::CSingleLock m_running;
    std::optional<CWaitCursorScope> m_waitCursor;
    std::optional<platform::CSingleLock> m_portLock;
    CComPort* m_port = nullptr;
};
