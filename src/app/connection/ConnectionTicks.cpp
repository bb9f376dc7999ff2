// CConnectionTicks: the connection timers. Their ticks are the only place where the window looks at what
// the worker reported in the mailbox; they repaint, disconnect, ask about a restart, count down an
// idle link, tell the worker's poll time and ask the worker for the periodic device work.

#include "app/connection/ConnectionTicks.h"
#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "model/BasicMeanList.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "shell/BootPendingDlg.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"
#include "shell/ProgramOptions.h"

#include <cstdio>

namespace {

// View refresh periods: a port whose name starts with "Net" is polled about once a second, other
// ports about three times a second.
constexpr uint32_t kViewRefreshMs = 300;
constexpr uint32_t kViewRefreshNetMs = 1000;
// The fast period serves automatic record reading and the record view; otherwise the recorder is
// asked every 20 seconds.
constexpr uint32_t kRecorderPollFastMs = 1500;
constexpr uint32_t kRecorderPollMs = 20000;
constexpr uint32_t kMailboxMs = 300;
constexpr uint32_t kBootPendingMs = 10000;
constexpr uint32_t kIdleDisconnectMs = 5000;
// A port quiet for longer than this is kept alive with a relogin.
constexpr uint32_t kKeepAliveIdleMs = 20000;
constexpr int kFirstGroup = 1;
constexpr int kLastGroup = 200;
// Four view polls, then one recorder-status check.
constexpr int kPollsPerRecorderCheck = 5;

// The text is built in a buffer of 160 characters, so anything beyond 159 is cut off. The
// arguments must match the format exactly, which is why the callers cast them to int or long.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

void Signal(CommEvent event)
{
    shell::CCommEvents::Current().Signal(event);
}

} // namespace

CConnectionTicks::CConnectionTicks(CMainFrame& frame) : m_frame(frame), m_document(frame.Document()) {}

IFrameView& CConnectionTicks::View()
{
    return m_frame.View();
}

// --- Starting and stopping -----------------------------------------------------------------------

void CConnectionTicks::StartSessionTimers()
{
    // Must come first: the recorder timer set below takes its period from the flag that this call
    // loads.
    LoadAutoReadRecordsSetting();
    IFrameTimers& timers = m_frame.Timers();
    // With continuous updating the view refresh timer alone drives the session. Nothing is lost by
    // stopping the mailbox timer, because OnTimer reads the mailbox on the ticks of the others as
    // well.
    if (m_frame.IsContUpdate()) {
        timers.KillTimer(IFrameTimers::kBootPending);
        timers.KillTimer(IFrameTimers::kMailbox);
        timers.KillTimer(IFrameTimers::kIdleDisconnect);
    } else {
        timers.SetTimer(IFrameTimers::kMailbox, kMailboxMs);
        timers.SetTimer(IFrameTimers::kBootPending, kBootPendingMs);
        if (m_frame.CommSettings().Settings().enableDisConTimeout != 0) {
            timers.SetTimer(IFrameTimers::kIdleDisconnect, kIdleDisconnectMs);
            // The countdown starts from now; an old stamp from before this session could otherwise
            // end the link on the first tick.
            shell::Mailbox().LastActivityTick.store(platform::TickCount());
        } else {
            timers.KillTimer(IFrameTimers::kIdleDisconnect);
        }
    }
    SetRecorderPollTimer();
    SetViewRefreshTimer();
}

void CConnectionTicks::KillSessionTimers()
{
    for (int id : {IFrameTimers::kBootPending, IFrameTimers::kRecorderPoll, IFrameTimers::kMailbox,
                   IFrameTimers::kIdleDisconnect, IFrameTimers::kViewRefresh})
        m_frame.Timers().KillTimer(id);
}

void CConnectionTicks::SetViewRefreshTimer()
{
    if (m_frame.IsContUpdate())
        m_frame.Timers().SetTimer(IFrameTimers::kViewRefresh,
                                  m_frame.Connection().PortName().startsWith("Net") ? kViewRefreshNetMs : kViewRefreshMs);
    else
        m_frame.Timers().KillTimer(IFrameTimers::kViewRefresh);
}

void CConnectionTicks::SetRecorderPollTimer()
{
    // The view refresh ticks already ask for the recorder status on every fifth turn, so a timer
    // of its own is not needed here.
    if (m_frame.IsContUpdate()) {
        m_frame.Timers().KillTimer(IFrameTimers::kRecorderPoll);
        return;
    }
    const bool fast = shell::Mailbox().AutoReadRecords.load() || m_frame.ViewMode() == CMainFrame::kViewRecord;
    m_frame.Timers().SetTimer(IFrameTimers::kRecorderPoll, fast ? kRecorderPollFastMs : kRecorderPollMs);
}

// --- Settings ------------------------------------------------------------------------------------

bool CConnectionTicks::LoadAutoReadRecordsSetting()
{
    const ProgramOptions options = m_frame.Options();
    const bool on = options.readDrAutom != 0;
    shell::Mailbox().AutoReadRecords.store(on);
    return on;
}

// Changes only the mailbox copy. The stored option is untouched, so LoadAutoReadRecordsSetting
// brings the user's choice back.
void CConnectionTicks::ClearAutoReadRecordsFlag()
{
    shell::Mailbox().AutoReadRecords.store(false);
}

// True when a record read was carried out. The conditions are tested from left to right, so
// ReadAllRecords runs only with the flag set, at least one record on the device and a record
// handler present.
bool CConnectionTicks::CheckAutoReadRecords(CDevice& device)
{
    IFrameRecords* records = m_frame.Records();
    if (!shell::Mailbox().AutoReadRecords.load() || device.GetRecordCount() < 1 || records == nullptr ||
        !records->ReadAllRecords(false, true))
        return false;
    LoadAutoReadRecordsSetting();
    return true;
}

// Sets the frame's flag only; timers already running follow at the next StartSessionTimers.
void CConnectionTicks::LoadContUpdateSetting()
{
    const ProgramOptions options = m_frame.Options();
    m_frame.SetContUpdate(options.contUpdate != 0);
}



// --- The ticks -----------------------------------------------------------------------------------

void CConnectionTicks::OnTimer(int id)
{
    // Served before the port and the model are looked for, since the progress has to move while a
    // connect has neither yet.
    if (id == IFrameTimers::kConnectProgress) {
        m_frame.Progress().StepIt();
        return;
    }
    CComPort* port = m_frame.Connection().SelectActivePort({});
    if (port == nullptr)
        return;
    m_frame.UpdatePlugins();
    if (!m_frame.DocumentHasModel())
        return;
    // While minutes are left, an idle tick ends after its status text. Once they have run out it
    // goes on, so the mailbox step below can act on the disconnect request in the same tick.
    if (id == IFrameTimers::kIdleDisconnect && !CountDownIdleLink())
        return;
    // The worker's disconnect and reboot requests are read on every tick: a relay lost while the
    // current group is still unread is disconnected like any other.
    const bool connected = m_frame.IsConnected();
    OnMailboxTick();
    // The mailbox step may have disconnected. `port` and the document's groups must not be used
    // after that, so the tick ends here.
    if (connected && !m_frame.IsConnected())
        return;
    const int current = m_document.CurrentGroup();
    CParamGroup* group = m_frame.GetCurrentGroup();
    if (current < kFirstGroup || current > kLastGroup || group == nullptr || group->IsNotYetRead())
        return;
    // A busy view is not polled under the user's hands. The tick is served as a recorder tick
    // instead, which still keeps the login alive.
    if (id == IFrameTimers::kViewRefresh && View().IsParamViewBusy())
        id = IFrameTimers::kRecorderPoll;
    if (id == IFrameTimers::kViewRefresh)
        RefreshViewTick(*port, *group);
    else if (id == IFrameTimers::kRecorderPoll)
        OnRecorderPollTick();
    else if (id == IFrameTimers::kBootPending && shell::Mailbox().BootPending.load())
        Signal(EVT_RELOGIN);
}

// True when the limit is reached and the disconnect has been requested, false while time is left.
bool CConnectionTicks::CountDownIdleLink()
{
    const uint32_t elapsed = platform::TicksSince(shell::Mailbox().LastActivityTick.load());
    const long limit = m_frame.CommSettings().Settings().disConTimeout;
    // Whole minutes decide, tenths are shown. With a limit of 5 and 90000 ms idle, 1 is below 5
    // and 50 - 15 gives 35, shown as 3.5 minutes; at 300000 ms the quotient is 5 and the link is
    // given up.
    if (static_cast<long>(elapsed / 60000) < limit) {
        const long tenths = limit * 10 - static_cast<long>(elapsed / 6000);
        View().SetStatusText(Format("Disconnecting in %ld.%ld minutes", tenths / 10, tenths % 10));
        return false;
    }
    shell::Mailbox().DisconnectRequest.store(true);
    return true;
}

// Takes the worker's reports in order of weight: repaint, disconnect, caption, the restart
// questions, the menu. The exchange calls read and clear a flag in one step, so a report set by
// the worker just afterwards is kept for the next tick.
void CConnectionTicks::OnMailboxTick()
{
    // Timers go on ticking while a dialog opened below is shown. The flag turns those ticks away,
    // so no second dialog opens on top; the reports stay in the mailbox meanwhile.
    if (m_inTimerDialog || m_frame.IsBusy() || !m_frame.IsConnected())
        return;
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    // The busy test stands first, so the redraw flag is not used up while the view cannot repaint.
    if (!View().IsParamViewBusy() && mailbox.RedrawParamView.exchange(false))
        View().RepaintParamView();
    // The worker asked for the disconnect and has stopped (or is stopping): the frame does it.
    if (mailbox.DisconnectRequest.exchange(false) && !m_frame.IsDisconnecting()) {
        m_frame.Connection().DisconnectDevice();
        return;
    }
    if (mailbox.RedrawCaption.exchange(false))
        View().RepaintCaption();
    // Forgetting that the question was shown lets a later need for a restart ask again. An
    // immediate question has precedence over the pending one and ends the tick, whatever the
    // answer.
    if (!mailbox.RebootNeeded.load() || mailbox.AskRebootNow.load()) {
        mailbox.RebootQuestionShown.store(false);
        if (mailbox.AskRebootNow.exchange(false)) {
            m_inTimerDialog = true;
            if (IHost::Current().AskMessage(kMsgRebootNow, 0, {}) == kResultYes)
                BootDeviceFromTimer();
            m_inTimerDialog = false;
            return;
        }
    }
    if (mailbox.RebootNeeded.load() && !mailbox.RebootQuestionShown.load()) {
        m_inTimerDialog = true;
        // Marked before the dialog opens, so the pending restart is asked about once and not on
        // each mailbox tick.
        mailbox.RebootQuestionShown.store(true);
        // Automatic record reading is held back while the user decides and loaded again from the
        // options afterwards.
        ClearAutoReadRecordsFlag();
        CBootPendingDlg dialog;
        dialog.DoModal();
        if (dialog.IsBootNow())
            BootDeviceFromTimer();
        LoadAutoReadRecordsSetting();
        m_inTimerDialog = false;
    }
    // A written item changed the relay's menu.
    if (!mailbox.BootPending.load() && mailbox.MenuRefreshNeeded.load()) {
        m_inTimerDialog = true;
        // The flag is cleared only on success, so a failed menu refresh is tried again on a later
        // tick.
        if (m_frame.Connection().RefreshMenuFromDevice() == 1)
            mailbox.MenuRefreshNeeded.store(false);
        m_inTimerDialog = false;
    }
}

void CConnectionTicks::BootDeviceFromTimer()
{
    // The boot is the writing feature's command, run here without its menu rule.
    m_frame.Commands().Run(FrameCmd::kBootDevice);
}

// The tests go from the port outwards: a vanished port, a view that is still drawing, an aborted
// port. Only when none of them holds is the status shown and the worker asked for the next poll.
void CConnectionTicks::RefreshViewTick(CComPort& port, CParamGroup& group)
{
    if (!PortStillPresent(port))
        return;
    // This group type is not polled while it is being drawn. The relogin and the status request
    // replace the missing traffic once the port has been quiet for more than 20 seconds.
    if (View().IsParamViewDrawing() && group.GetGroupType() == kGroupTypeArcUnits) {
        if (port.GetIdleTime() > kKeepAliveIdleMs) {
            Signal(EVT_RELOGIN);
            Signal(EVT_RECORDER_STATUS);
        }
        return;
    }
    if (port.IsAborted()) {
        View().SetStatusText(m_frame.Connection().StatusText(CDeviceConnection::kBusyDisconnecting));
        return;
    }
    ShowPollStatus(port, group);
    // A record read has used this tick, so no poll is signalled on top of it.
    if (CheckAutoReadRecords(m_document.Device()))
        return;
    OnViewRefreshTick();
}

bool CConnectionTicks::PortStillPresent(CComPort& port)
{
    std::string name;
    port.GetPortName(name);
    // Without an application object the port cannot be looked up and counts as present.
    if (m_frame.App() == nullptr || m_frame.App()->IsPortPresent(name.c_str()))
        return true;
    // The request makes a later mailbox step disconnect; the abort makes a job that is using the
    // port give up instead of waiting for a device that is gone.
    shell::Mailbox().DisconnectRequest.store(true);
    port.Abort();
    return false;
}

void CConnectionTicks::ShowPollStatus(CComPort& port, CParamGroup& group)
{
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    // Taking the time out of the mailbox shows each poll once. A stored 0 means that there is
    // nothing new, so the text about the coming refresh may appear instead.
    if (const uint32_t pollMs = mailbox.LastPollMs.exchange(0); pollMs != 0) {
        // Rounded to tenths of a second: 1234 ms gives 12 and shows 1.2, 1250 ms gives 13 and
        // shows 1.3.
        const uint32_t t = (pollMs + 50) / 100;
        View().SetStatusText(Format("View refreshed in %d.%d s (max response %d ms, max silence %d ms, max msg %d ms)",
                                    static_cast<int>(t / 10), static_cast<int>(t % 10),
                                    static_cast<int>(port.LongestResponse()), static_cast<int>(port.LongestSilence()),
                                    static_cast<int>(port.LongestMessage())));
        return;
    }
    // With unwritten changes the scheduled refresh is put off, so announcing it would be
    // misleading.
    if (!group.IsRefreshScheduled() || HasUnwrittenChanges(group))
        return;
    // The wait is cut to tenths, not rounded: 2750 ms gives 27 and shows 2.7.
    const uint32_t holdOff = CDeviceConnection::GetPollHoldOff(m_document, group);
    if (holdOff > 0)
        View().SetStatusText(Format("View will be refreshed in %d.%d seoconds", static_cast<int>((holdOff / 100) / 10),
                                    static_cast<int>((holdOff / 100) % 10)));
    else
        View().SetStatusText("Refreshing...");
}

// The linked groups count as well, because a refresh is held back by a change in any of them.
bool CConnectionTicks::HasUnwrittenChanges(CParamGroup& group)
{
    for (CParamGroup* member : m_document.Device().GetLinkedGroups(group)) {
        if (member->HasChanges())
            return true;
    }
    return group.HasChanges();
}

void CConnectionTicks::OnViewRefreshTick()
{
    if (!m_frame.IsConnected() || m_frame.IsDisconnecting())
        return;
    // The count runs from 1 to 5 and starts over, so the worker gets either a poll or a status
    // request in a tick, not both.
    if (++m_pollCounter >= kPollsPerRecorderCheck) {
        m_pollCounter = 0;
        Signal(EVT_RECORDER_STATUS);
    } else {
        Signal(EVT_POLL_VIEW);
    }
}

void CConnectionTicks::OnRecorderPollTick()
{
    CComPort* port = m_frame.Connection().SelectActivePort({});
    if (!m_frame.IsConnected() || m_frame.IsDisconnecting() || port == nullptr)
        return;
    // After a long silence the login is renewed alone; the recorder status waits for the next
    // tick.
    if (port->GetIdleTime() > kKeepAliveIdleMs) {
        Signal(EVT_RELOGIN);
        return;
    }
    // The result is not used: the status is asked for whether or not records were read.
    CheckAutoReadRecords(m_document.Device());
    Signal(EVT_RECORDER_STATUS);
}

