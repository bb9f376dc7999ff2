// CMainFrame: the connection timers. Their ticks are the only place where the window looks at what
// the worker reported in the mailbox; they repaint, disconnect, ask about a restart, count down an
// idle link, tell the worker's poll time and ask the worker for the periodic device work.

#include "app/frame/MainFrame.h"
#include "app/service/MenuRefresh.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/plugins/PluginDriver.h"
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

// Drives a live session from timer ticks. A tick must first find a port, a model and a current
// group that has been read; then it serves the mailbox and runs the branch for its timer id, which
// ends in events signalled to the worker. With continuous update on, the view refresh timer does
// this work alone; with it off, the mailbox, recorder poll and boot timers run, plus the idle
// countdown if enabled. m_contUpdate and AutoReadRecords choose the timers, so both must be loaded
// before the timers are set.
constexpr uint32_t kViewRefreshMs = 300;
constexpr uint32_t kViewRefreshNetMs = 1000;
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

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // A longer text is cut to 159 characters and still terminated, since snprintf is given the
    // buffer's size.
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

void Signal(CommEvent event)
{
    shell::CCommEvents::Current().Signal(event);
}

} // namespace

// --- Starting and stopping -----------------------------------------------------------------------

void CMainFrame::StartSessionTimers()
{
    // Comes first because SetRecorderPollTimer below reads the flag this stores to choose its
    // interval.
    LoadAutoReadRecordsSetting();
    IFrameTimers& timers = Timers();
    // The mailbox needs no timer of its own here, as a view refresh tick serves it too.
    if (m_contUpdate) {
        timers.KillTimer(IFrameTimers::kBootPending);
        timers.KillTimer(IFrameTimers::kMailbox);
        timers.KillTimer(IFrameTimers::kIdleDisconnect);
    } else {
        timers.SetTimer(IFrameTimers::kMailbox, kMailboxMs);
        timers.SetTimer(IFrameTimers::kBootPending, kBootPendingMs);
        if (m_commSettings->Settings().enableDisConTimeout != 0) {
            timers.SetTimer(IFrameTimers::kIdleDisconnect, kIdleDisconnectMs);
            // The countdown starts from now; an older tick left in the mailbox could end the new
            // session at once.
            shell::Mailbox().LastActivityTick.store(platform::TickCount());
        } else {
            timers.KillTimer(IFrameTimers::kIdleDisconnect);
        }
    }
    SetRecorderPollTimer();
    SetViewRefreshTimer();
}

void CMainFrame::KillSessionTimers()
{
    for (int id : {IFrameTimers::kBootPending, IFrameTimers::kRecorderPoll, IFrameTimers::kMailbox,
                   IFrameTimers::kIdleDisconnect, IFrameTimers::kViewRefresh})
        Timers().KillTimer(id);
}

void CMainFrame::SetViewRefreshTimer()
{
    // A port whose name starts with "Net" is polled once a second, others every 300 ms. Commands
    // that kill this timer while they wait call this again to restore it.
    if (m_contUpdate)
        Timers().SetTimer(IFrameTimers::kViewRefresh, m_portName.startsWith("Net") ? kViewRefreshNetMs : kViewRefreshMs);
    else
        Timers().KillTimer(IFrameTimers::kViewRefresh);
}

void CMainFrame::SetRecorderPollTimer()
{
    // With continuous update, OnViewRefreshTick mixes the recorder checks into the view polls, so
    // this timer is not needed.
    if (m_contUpdate) {
        Timers().KillTimer(IFrameTimers::kRecorderPoll);
        return;
    }
    // 1.5 s while records are read automatically or the record view is open, otherwise 20 s.
    const bool fast = shell::Mailbox().AutoReadRecords.load() || m_viewMode == kViewRecord;
    Timers().SetTimer(IFrameTimers::kRecorderPoll, fast ? kRecorderPollFastMs : kRecorderPollMs);
}

// --- Settings ------------------------------------------------------------------------------------

bool CMainFrame::LoadAutoReadRecordsSetting()
{
    // The frame's own options win when it has been given some; otherwise the program's current
    // ones are used.
    const ProgramOptions options = m_options != nullptr ? *m_options : ProgramOptions::Current();
    const bool on = options.readDrAutom != 0;
    shell::Mailbox().AutoReadRecords.store(on);
    return on;
}

void CMainFrame::ClearAutoReadRecordsFlag()
{
    // Clears only the running flag. The option stays, so LoadAutoReadRecordsSetting can bring the
    // flag back.
    shell::Mailbox().AutoReadRecords.store(false);
}

bool CMainFrame::CheckAutoReadRecords(CDevice& device)
{
    // Reading the records belongs to the record subsystem, which is not there yet: nothing is
    // read, so the tick goes on with its poll.
    (void)device;
    return false;
}

void CMainFrame::LoadContUpdateSetting()
{
    const ProgramOptions options = m_options != nullptr ? *m_options : ProgramOptions::Current();
    m_contUpdate = options.contUpdate != 0;
}

// --- The status bar ------------------------------------------------------------------------------

std::string CMainFrame::StatusText(int kind) const
{
    switch (kind) {
    case kBusyWriting:
        return Text("Writing settings to device...", "Päivitetään laitteen asetuksia...");
    case kBusyReading:
        return Text("Reading parameters...", "Luetaan asetuksia...");
    case kBusyDisconnecting:
        return Text("Disconnecting...", "Suljetaan yhteyttä...");
    case kStatusReady:
        return Text("Ready", "Valmis");
    default:
        return Text("Communicating with the device...", "Kommunikointi käynnissä...");
    }
}

void CMainFrame::ShowBusyStatus(int kind)
{
    ShowBusyStatus(StatusText(kind));
    View().UpdateToolbar();
}

// --- The ticks -----------------------------------------------------------------------------------

void CMainFrame::OnTimer(int id)
{
    // Handled before the port is looked up, because this tick only moves the progress bar.
    if (id == IFrameTimers::kConnectProgress) {
        m_progress.StepIt();
        return;
    }
    CComPort* port = SelectActivePort({});
    if (port == nullptr)
        return;
    ServicePlugins();
    if (!DocumentHasModel())
        return;
    // Below the limit the idle tick ends with its countdown text. At the limit it goes on, so that
    // OnMailboxTick below can take the disconnect request in the same tick.
    if (id == IFrameTimers::kIdleDisconnect && !CountDownIdleLink())
        return;
    const int current = m_document.CurrentGroup();
    CParamGroup* group = GetCurrentGroup();
    // These guards hold back the mailbox as well: without a read group numbered 1 to 200, the tick
    // does nothing more.
    if (current < kFirstGroup || current > kLastGroup || group == nullptr || group->IsNotYetRead())
        return;
    OnMailboxTick();
    // While the parameter view is busy no view poll is asked for, but the tick still serves as a
    // recorder check or a relogin.
    if (id == IFrameTimers::kViewRefresh && View().IsParamViewBusy())
        id = IFrameTimers::kRecorderPoll;
    if (id == IFrameTimers::kViewRefresh)
        RefreshViewTick(*port, *group);
    else if (id == IFrameTimers::kRecorderPoll)
        OnRecorderPollTick();
    else if (id == IFrameTimers::kBootPending && shell::Mailbox().BootPending.load())
        Signal(EVT_RELOGIN);
}

bool CMainFrame::CountDownIdleLink()
{
    const uint32_t elapsed = platform::TicksSince(shell::Mailbox().LastActivityTick.load());
    const long limit = m_commSettings->Settings().disConTimeout;
    // The limit is in minutes. With a limit of 5 and 90000 ms idle, 1 is below 5 and the tenths
    // are 50 - 15 = 35, shown as 3.5 minutes. Elapsed tenths are rounded down, so the text does
    // not reach 0.0 before the limit does. A limit of 0 disconnects on the first tick.
    if (static_cast<long>(elapsed / 60000) < limit) {
        const long tenths = limit * 10 - static_cast<long>(elapsed / 6000);
        View().SetStatusText(Format("Disconnecting in %ld.%ld minutes", tenths / 10, tenths % 10));
        return false;
    }
    shell::Mailbox().DisconnectRequest.store(true);
    return true;
}

void CMainFrame::OnMailboxTick()
{
    // Timers can go on ticking while a dialog is open, and m_inTimerDialog keeps such a nested
    // tick from opening a second one or starting more device work.
    if (m_inTimerDialog || m_busy || !m_connected)
        return;
    // Flags are taken with exchange, which reads and clears in one step, so a request the worker
    // sets just afterwards stays for the next tick. The redraw flag is not touched while the view
    // is busy, which postpones the repaint instead of losing it.
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    if (!View().IsParamViewBusy() && mailbox.RedrawParamView.exchange(false))
        View().RepaintParamView();
    // The worker asked for the disconnect and has stopped (or is stopping): the frame does it.
    if (mailbox.DisconnectRequest.exchange(false) && !m_disconnecting) {
        // Returns straight after this, because the rest of the tick concerns a device that is
        // still connected.
        DisconnectDevice();
        return;
    }
    if (mailbox.RedrawCaption.exchange(false))
        View().RepaintCaption();
    if (!mailbox.RebootNeeded.load() || mailbox.AskRebootNow.load()) {
        // Once no reboot is needed, or an immediate one is asked for, the question is armed again
        // for the next need.
        mailbox.RebootQuestionShown.store(false);
        if (mailbox.AskRebootNow.exchange(false)) {
            m_inTimerDialog = true;
            if (IHost::Current().AskMessage(kMsgRebootNow, 0, {}) == kResultYes)
                BootDeviceFromTimer();
            m_inTimerDialog = false;
            return;
        }
    }
    // Asked once for each need: if the user declines, RebootQuestionShown stays set and later
    // ticks pass by.
    if (mailbox.RebootNeeded.load() && !mailbox.RebootQuestionShown.load()) {
        m_inTimerDialog = true;
        mailbox.RebootQuestionShown.store(true);
        // Automatic record reading is off while the dialog is open, and is set from the options
        // again afterwards.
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
        // The request is cleared only on a result of 1; after any other result the next mailbox
        // tick tries again.
        if (RefreshMenuFromDevice() == 1)
            mailbox.MenuRefreshNeeded.store(false);
        m_inTimerDialog = false;
    }
}

void CMainFrame::ServicePlugins()
{
    if (m_plugins != nullptr)
        m_plugins->UpdatePlugins(m_pluginServices);
}

void CMainFrame::BootDeviceFromTimer()
{
    // The boot is the writing feature's command, run here without its menu rule.
    m_handlers.Run(FrameCmd::kBootDevice);
}

void CMainFrame::RefreshViewTick(CComPort& port, CParamGroup& group)
{
    if (!PortStillPresent(port))
        return;
    // While this kind of group is being drawn the view is not polled. Only a link quiet for over
    // 20 s gets a relogin and a recorder check.
    if (View().IsParamViewDrawing() && group.GetGroupType() == kGroupTypeArcUnits) {
        if (port.GetIdleTime() > kKeepAliveIdleMs) {
            Signal(EVT_RELOGIN);
            Signal(EVT_RECORDER_STATUS);
        }
        return;
    }
    if (port.IsAborted()) {
        View().SetStatusText(StatusText(kBusyDisconnecting));
        return;
    }
    ShowPollStatus(port, group);
    if (CheckAutoReadRecords(m_document.Device()))
        return;
    OnViewRefreshTick();
}

bool CMainFrame::PortStillPresent(CComPort& port)
{
    std::string name;
    port.GetPortName(name);
    // Without an application object the port counts as present.
    if (m_app == nullptr || m_app->IsPortPresent(name.c_str()))
        return true;
    // The frame disconnects when a mailbox tick takes this request; the abort makes commands
    // waiting for the port give up meanwhile.
    shell::Mailbox().DisconnectRequest.store(true);
    port.Abort();
    return false;
}

void CMainFrame::ShowPollStatus(CComPort& port, CParamGroup& group)
{
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    // Exchanged with 0 so that each poll time is shown once. Adding 50 rounds to the nearest
    // tenth: 1250 ms gives 1300 / 100 = 13, shown as 1.3 s.
    if (const uint32_t pollMs = mailbox.LastPollMs.exchange(0); pollMs != 0) {
        const uint32_t t = (pollMs + 50) / 100;
        View().SetStatusText(Format("View refreshed in %d.%d s (max response %d ms, max silence %d ms, max msg %d ms)",
                                    static_cast<int>(t / 10), static_cast<int>(t % 10),
                                    static_cast<int>(port.LongestResponse()), static_cast<int>(port.LongestSilence()),
                                    static_cast<int>(port.LongestMessage())));
        return;
    }
    // Nothing is announced for a group with unwritten changes or with no refresh scheduled.
    if (!group.IsRefreshScheduled() || HasUnwrittenChanges(group))
        return;
    // Cut down to tenths, not rounded: 1290 ms left is shown as 1.2.
    const uint32_t holdOff = GetPollHoldOff(m_document, group);
    if (holdOff > 0)
        View().SetStatusText(Format("View will be refreshed in %d.%d seoconds", static_cast<int>((holdOff / 100) / 10),
                                    static_cast<int>((holdOff / 100) % 10)));
    else
        View().SetStatusText("Refreshing...");
}

bool CMainFrame::HasUnwrittenChanges(CParamGroup& group)
{
    // A change in any linked group counts, since a refresh of the group reads its linked groups
    // too.
    for (CParamGroup* member : m_document.Device().GetLinkedGroups(group)) {
        if (member->HasChanges())
            return true;
    }
    return group.HasChanges();
}

void CMainFrame::OnViewRefreshTick()
{
    if (!m_connected || m_disconnecting)
        return;
    // Ticks 1 to 4 poll the view and the fifth checks the recorder, so at 300 ms a tick the check
    // comes about every 1.5 s, and at 1000 ms every 5 s.
    if (++m_pollCounter >= kPollsPerRecorderCheck) {
        m_pollCounter = 0;
        Signal(EVT_RECORDER_STATUS);
    } else {
        Signal(EVT_POLL_VIEW);
    }
}

void CMainFrame::OnRecorderPollTick()
{
    CComPort* port = SelectActivePort({});
    if (!m_connected || m_disconnecting || port == nullptr)
        return;
    // A relogin takes the place of this tick's recorder check.
    if (port->GetIdleTime() > kKeepAliveIdleMs) {
        Signal(EVT_RELOGIN);
        return;
    }
    CheckAutoReadRecords(m_document.Device());
    Signal(EVT_RECORDER_STATUS);
}

int CMainFrame::RefreshMenuFromDevice()
{
    CComPort* port = SelectActivePort(m_commSettings->GetPortName());
    CDevice& device = m_document.Device();
    const CParamGroup* current = GetCurrentGroup();
    // The group is remembered by name, as the refresh may give the menu a new group list; empty
    // when none is current.
    const std::string currentName = current != nullptr ? current->GetName() : std::string();
    const CMenuRefresh::Frame calls{
        [this](CParamGroup* group) {
            if (group != nullptr)
                m_document.SetCurrentGroup(group->GetIndex());
        },
        [this] { View().FillGroupList(); }};
    const CMenuRefresh::Result result =
        CMenuRefresh::RefreshMenuFromDevice(device, *port, m_progress, m_language, currentName, calls);
    // The document's index is set before the view selects the group, so both point at the same
    // one.
    if (result.current != nullptr) {
        m_document.SetCurrentGroup(result.current->GetIndex());
        View().SelectGroup(result.current->GetIndex());
    }
    if (result.repaint)
        View().RepaintFrame();
    return result.result;
}
