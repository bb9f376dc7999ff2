// CMainFrame: what the frame's timers do on their ticks while connected, and the mailbox through
// which the worker reports back.

#include "app/MainFrame.h"
#include "app/Morvex3Doc.h"
#include "platform/Clock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

namespace {

constexpr uint32_t kViewRefreshMs = 1000;
constexpr uint32_t kRecorderPollMs = 20000;
constexpr uint32_t kMailboxMs = 100;

} // namespace

void CMainFrame::SetViewRefreshTimer()
{
    if (m_connected)
        Timers().SetTimer(IFrameTimers::kViewRefresh, kViewRefreshMs);
}

void CMainFrame::StartSessionTimers()
{
    shell::Mailbox().LastActivityTick.store(platform::TickCount());
    Timers().SetTimer(IFrameTimers::kViewRefresh, kViewRefreshMs);
    Timers().SetTimer(IFrameTimers::kRecorderPoll, kRecorderPollMs);
    Timers().SetTimer(IFrameTimers::kMailbox, kMailboxMs);
}

void CMainFrame::KillSessionTimers()
{
    Timers().KillTimer(IFrameTimers::kViewRefresh);
    Timers().KillTimer(IFrameTimers::kRecorderPoll);
}

void CMainFrame::OnViewRefreshTick()
{
    if (!m_connected || m_disconnecting)
        return;
    shell::CCommEvents& events = shell::CCommEvents::Current();
    events.Signal(EVT_POLL_VIEW);
    events.Signal(EVT_RELOGIN);
    if (m_contUpdate)
        events.Signal(EVT_RECORDER_STATUS);
}

void CMainFrame::OnRecorderPollTick()
{
    if (!m_connected || m_disconnecting)
        return;
    shell::CCommEvents::Current().Signal(EVT_RELOGIN);
    shell::CCommEvents::Current().Signal(EVT_RECORDER_STATUS);
}

void CMainFrame::OnMailboxTick()
{
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    if (mailbox.RedrawParamView.exchange(false))
        View().RepaintParamView();
    if (mailbox.RedrawCaption.exchange(false))
        View().RepaintCaption();
    // The worker asked for the disconnect and has stopped (or is stopping): the frame does it.
    if (mailbox.DisconnectRequest.exchange(false) && m_connected && !m_disconnecting)
        DisconnectDevice();
}
