// CCommThread: the thread's loop, from waiting for a request to the checks after its job.

#include "app/connection/CommThread.h"

#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "app/writing/SettingsWrite.h"
#include "comm/ComPort.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"
#include "shell/ProgramOptions.h"

namespace {

// Decides how long ServeRequest waits for the model guard: writes wait up to kWriteLockMs,
// everything else tries once.
bool IsWrite(int event)
{
    return event == EVT_WRITE_ALL || event == EVT_WRITE_CHANGED || event == EVT_WRITE_VIEW ||
           event == EVT_WRITE_CHANGED_SILENT;
}

// Tells after a job whether the connection is over, be it by a closed port, an abort or a
// disconnect request.
bool Aborted(const CComPort& port)
{
    return !port.IsOpen() || port.IsAborted() || shell::Mailbox().DisconnectRequest.load();
}

} // namespace

// The running thread works on the frame and document given here, so both must outlive it.
CCommThread::CCommThread(CMainFrame& frame, CMorvex3Doc& document) : m_frame(frame), m_document(document) {}

CCommThread::~CCommThread()
{
    // Destroying a std::thread that is still joinable ends the program, so the destructor waits
    // for the loop.
    Join();
}

bool CCommThread::Start()
{
    try {
        // Start must not be called while an earlier thread is unjoined: assigning over a joinable
        // std::thread terminates the program.
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// This waits without asking the loop to end; EVT_STOP or a disconnect request has to do that
// beforehand. Calling it twice, or without a started thread, does nothing.
void CCommThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CCommThread::Signal(CommEvent event)
{
    shell::CCommEvents::Current().Signal(event);
}

// Each round takes one request, checks that the connection still stands and passes the request to
// ServeRequest, whose false ends the loop.
void CCommThread::Run()
{
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    shell::CCommEvents& events = shell::CCommEvents::Current();
    // Decided once before the loop: the option must be on and the basic measurement list must have
    // a read result of 1.
    m_pollMeasurements = ProgramOptions::Current().onlineMeas != 0 &&
                         m_document.Device().GetBasicMeanList().GetReadResult() == 1;
    mailbox.ThreadRunning.store(true);
    // Requests from before the connect are dropped.
    events.Reset(EVT_VIRTUAL_MEAS);
    events.Reset(EVT_SYNC_TIME);
    events.Reset(EVT_POLL_VIEW);

    int event = EVT_STOP;
    bool held = false;
    for (;;) {
        // A held request stays in `event` and is tried again instead of waiting for a new one, so
        // it is not lost.
        if (!held) {
            event = events.Wait();
            if (event == EVT_STOP)
                break;
        }
        // Cleared for every round, so that the reboot notices posted after a job stem from that
        // job alone.
        m_askRebootNow = false;
        m_rebootNeeded = false;
        platform::PumpOneMessage();
        // Comes before ServeRequest, which dereferences the active port without a null check. It
        // also runs between hold slices, so a disconnect ends the holding.
        if (MustLeave())
            break;
        // The user stopped a job whose window is still shown: the request waits for the window.
        held = m_progress.IsCreated() && m_progress.IsCancelled();
        if (held) {
            platform::SleepMs(kHoldSliceMs);
            continue;
        }
        if (!ServeRequest(event))
            break;
    }
    m_progress.DestroyWindow();
    // Cleared last, so that whoever sees it false knows the progress window has already been
    // destroyed.
    mailbox.ThreadRunning.store(false);
}

bool CCommThread::MustLeave() const
{
    const CComPort* port = m_document.ActivePort();
    return shell::Mailbox().DisconnectRequest.load() || m_document.IsEmpty() || port == nullptr || !port->IsOpen() ||
           port->IsAborted();
}

// True means that the loop goes on, even when the request was dropped; false ends the thread.
bool CCommThread::ServeRequest(int event)
{
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    CDevice& device = m_document.Device();
    CComPort& port = *m_document.ActivePort();
    {
        // A change of the model's structure holds the guard: the request is dropped like one that
        // finds the port busy (a write waits as it waits for the port).
        CSharedModelLock guard(device.ModelGuard(), IsWrite(event) ? kWriteLockMs : 0);
        if (!guard.IsLocked())
            return true;
        // An index above the highest group is not looked up and drops the request, like a group
        // that does not exist.
        const int index = m_document.CurrentGroup();
        CParamGroup* group = index <= CMorvex3Doc::kHighestGroup ? device.GetGroup(index) : nullptr;
        if (group == nullptr)
            return true;
        m_language = device.ReadLanguage(nullptr, nullptr);
        // A group not read yet is read first, whatever refreshing it was asked for.
        if (group->IsNotYetRead() && (event == EVT_REFRESH_GROUP || event == EVT_RELOGIN || event == EVT_POLL_VIEW))
            event = EVT_READ_FLAGGED_GROUPS;

        bool handled = ServeJob(event, *group, port);
        if (Aborted(port))
            return false;
        // The recorder status gets its whole work from this check, which may also set `handled`
        // and so let CheckLink judge the link.
        if (event == EVT_REFRESH_GROUP || event == EVT_WRITE_CHANGED_SILENT || event == EVT_RECORDER_STATUS) {
            if (!CheckRecordList(port, handled))
                return false;
        }
        if (m_document.IsEmpty() || Aborted(port))
            return false;
        // False here means that the port was busy: the rest is skipped but the thread lives on. A
        // device that does not answer is reported through DisconnectRequest instead, which the
        // test below picks up.
        if (!CheckLink(port, handled))
            return true;
    }
    if (mailbox.DisconnectRequest.load())
        return false;
    // Runs after the model guard is released, so a change of the model's structure need not wait
    // until the window closes.
    KeepWindowOpen(port);
    if (mailbox.BootPending.load() && port.IsOpen() && !mailbox.DisconnectRequest.load()) {
        // At most one of the two notices is posted, and the immediate question outranks the plain
        // one.
        if (m_askRebootNow)
            mailbox.AskRebootNow.store(true);
        else if (m_rebootNeeded)
            mailbox.RebootNeeded.store(true);
    }
    return !mailbox.DisconnectRequest.load();
}

// Runs the job that belongs to the event and returns whether it was handled, which CheckLink later
// uses. The silent write differs from the ordinary write of changes in its last argument alone.
bool CCommThread::ServeJob(int event, CParamGroup& group, CComPort& port)
{
    switch (event) {
    case EVT_VIRTUAL_MEAS:
        return ServeVirtualMeasurement(port);
    case EVT_WRITE_ALL:
        return Write(group, port, CSettingsWrite::kWriteAll, false);
    case EVT_WRITE_CHANGED:
        return Write(group, port, CSettingsWrite::kWriteChanged, false);
    case EVT_WRITE_VIEW:
        return Write(group, port, CSettingsWrite::kWriteView, false);
    case EVT_WRITE_CHANGED_SILENT:
        return Write(group, port, CSettingsWrite::kWriteChanged, true);
    case EVT_SYNC_TIME:
        return m_frame.Connection().SettingsWrite().SyncTimeToDevice(&port, m_document.Device());
    case EVT_REFRESH_GROUP:
        return RefreshGroup(group, port);
    case EVT_RELOGIN:
        return Relogin(port);
    case EVT_TRIG_RECORDING:
        return TriggerRecording(port);
    case EVT_POLL_VIEW:
        return PollView(group, port);
    case EVT_READ_FLAGGED_GROUPS:
        return ReadFlaggedGroups(group, port);
    case EVT_REFRESH_AFTER_WRITE:
        return RefreshAfterWrite(port);
    default:
        // The recorder status has no job of its own: the record list is checked after it.
        return false;
    }
}

bool CCommThread::CheckRecordList(CComPort& port, bool& handled)
{
    platform::CSingleLock lock(&port.PortLock());
    // A port in use elsewhere is no error: the check is skipped and the thread continues. Once
    // obtained, the lock covers both the login and the list refresh.
    if (!lock.Lock(0))
        return true;
    // The mark stays set until the access level is reached, so a failed attempt is repeated at the
    // next check.
    if (m_reloginMark) {
        if (port.EnsureAccessLevel(nullptr))
            m_reloginMark = false;
        if (port.IsAborted() || shell::Mailbox().DisconnectRequest.load())
            return false;
    }
    // Skipped after a cancel and while the progress window exists; `handled` then keeps the job's
    // own result.
    if (!port.IsCancelled() && !m_progress.IsCreated()) {
        if (m_document.Device().RefreshRecordList(&port))
            shell::Mailbox().RedrawCaption.store(true);
        handled = true;
    }
    return true;
}

bool CCommThread::CheckLink(CComPort& port, bool handled)
{
    // After a job that was not handled, the port's state is no verdict on the device, so the link
    // is left alone.
    if (!handled || !port.IsNotResponding())
        return true;
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(0))
        return false;
    if (port.IsOpen()) {
        shell::ComThreadMailbox& mailbox = shell::Mailbox();
        // The reason is stored before the request, so that whoever sees the request finds the
        // reason already there.
        mailbox.AbortReason.store(shell::kAbortNoAnswer);
        mailbox.DisconnectRequest.store(true);
    }
    return true;
}

// Leaves the progress window up after a job for at most about kWindowKeptMs, then destroys it. The
// thread serves no other request meanwhile.
void CCommThread::KeepWindowOpen(const CComPort& port)
{
    if (!m_progress.IsCreated())
        return;
    const uint32_t start = platform::TickCount();
    // Also ends when the window has gone by other means or the port closes; in the latter case the
    // window is left to Run.
    while (m_progress.IsCreated() && port.IsOpen()) {
        if (shell::Mailbox().DisconnectRequest.load() || platform::TicksElapsed(start, kWindowKeptMs)) {
            m_progress.DestroyWindow();
            break;
        }
        // Sleeping in short slices lets a disconnect request cut the wait short.
        platform::SleepMs(kWindowSliceMs);
    }
}
