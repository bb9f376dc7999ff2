// CCommThread: the jobs, each taking the port lock itself.

#include "app/connection/CommThread.h"

#include "app/connection/DeviceConnection.h"
#include "app/connection/VirtualMeasHooks.h"
#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "shell/VirtualMeasPane.h"
#include "app/writing/SettingsWrite.h"
#include "comm/ComPort.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "model/ParamGroup.h"
#include "model/ParamTypeCode.h"
#include "platform/Clock.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvent.h"

#include <algorithm>
#include <string>

namespace {

// The item-table groups are polled with one bulk read.
constexpr uint32_t kPageWaitSliceMs = 10;


// True once the port is aborted or the disconnect is asked for. Another thread can set either flag
// while a job runs, so the jobs ask again before a further wait or a further group.
bool StopRequested(const CComPort& port)
{
    return port.IsAborted() || shell::Mailbox().DisconnectRequest.load();
}

// Stamps the moment as activity. The idle countdown in the connection ticks measures from this
// stamp, so a refresh or read that calls it pushes the automatic disconnect back.
void NoteActivity()
{
    shell::Mailbox().LastActivityTick.store(platform::TickCount());
}

std::string PortName(const CComPort& port)
{
    std::string name;
    port.GetPortName(name);
    return name;
}

} // namespace

// An open window is left as it is, so errors logged by an earlier job stay readable and the next
// job writes into the same log. A new window starts with an empty log and a working stop button.
void CCommThread::ShowProgressWindow()
{
    if (m_progress.IsCreated())
        return;
    m_progress.Create();
    m_progress.SetLanguage(m_language);
    m_progress.ClearLog();
    m_progress.EnableStop(true);
}

void CCommThread::CloseWindowUnlessErrors(const CComPort& port)
{
    if (!m_progress.IsCancelled() && !port.HasError() && m_progress.GetErrorCount() == 0)
        m_progress.DestroyWindow();
}

bool CCommThread::FinishRead(CComPort& port)
{
    // The window is judged first, because the decision reads the port's error state and a
    // cancelled read resets that state just below.
    CloseWindowUnlessErrors(port);
    // The repaint is asked for even after a cancel, since some values may have arrived before it.
    shell::Mailbox().RedrawParamView.store(true);
    if (port.IsCancelled()) {
        port.ResetErrorFlags();
        return false;
    }
    return true;
}

// On true the caller owns the page through `page` and keeps it until that lock object is
// destroyed. Besides a stop, a wait longer than CDevice::kDrawingWaitMs also ends in false, and
// the caller then gives up its read.
bool CCommThread::WaitForPage(CParamGroup& group, const CComPort& port, std::unique_lock<std::recursive_mutex>& page) const
{
    const uint32_t start = platform::TickCount();
    // The lock is tried once before the stop is looked at, so a free page is taken at once without
    // sleeping.
    for (page = group.TryPageLock(); !page.owns_lock(); page = group.TryPageLock()) {
        if (StopRequested(port) || platform::TicksElapsed(start, CDevice::kDrawingWaitMs))
            return false;
        platform::SleepMs(kPageWaitSliceMs);
    }
    return true;
}

// One poll tick with up to two parts: the measurement list on every second tick, then either a
// scheduled full refresh or a light poll of the group. False means that the group was held off or
// is still unread, although the list may have been polled by then.
bool CCommThread::PollView(CParamGroup& group, CComPort& port)
{
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    CDevice& device = m_document.Device();
    // Poll ticks alternate between the measurement list and the group, when the list is polled.
    m_pollToggle = !m_pollToggle;
    // With the list polled, the toggle gives the first tick to the list, the second to the group,
    // the third to the list again. Without it the group can be polled on each tick.
    if (m_pollMeasurements && m_pollToggle) {
        device.GetBasicMeanList().Poll(port);
        mailbox.RedrawParamView.store(true);
    }
    // This check stands after the list poll, so the measurements go on updating while the group
    // itself waits.
    if (CDeviceConnection::GetPollHoldOff(m_document, group) > 0 || group.IsNotYetRead())
        return false;

    // A scheduled refresh does not look at the toggle and may run on a list tick too. While the
    // group set holds edits it is put off, as reading from the device would overwrite them, and
    // the light poll runs in its turn instead.
    if (group.IsRefreshScheduled() && !device.IsGroupSetModified(group)) {
        // The whole refresh runs under this one lock. A busy port still counts as handled; the
        // schedule stays set, so a later tick tries again.
        platform::CSingleLock lock(&port.PortLock());
        if (!lock.Lock(0))
            return true;
        NoteActivity();
        // Asked a second time because an edit may have come in between the first check and the
        // lock.
        if (!device.IsGroupSetModified(group))
            m_frame.Connection().RefreshGroupFromDevice(group, m_document, port, nullptr, true);
        mailbox.RedrawParamView.store(true);
        // The schedule is cleared only after a run with neither cancel nor error; otherwise it
        // stays and the refresh is repeated.
        if (port.IsCancelled())
            port.ResetErrorFlags();
        else if (!port.HasError())
            group.ClearScheduledRefresh();
    } else if (!m_pollToggle || !m_pollMeasurements) {
        // The poll takes the port for each item itself and gives up when it is busy.
        const uint32_t start = platform::TickCount();
        // Only this group type sets the relogin mark when its poll does not return 1. A failed
        // poll of another type just leaves the view as it was.
        if (group.GetGroupType() == kGroupTypeItemTable) {
            if (group.ReadValues(&port, nullptr, false, CParamGroup::kPollMask) == 1)
                mailbox.RedrawParamView.store(true);
            else
                m_reloginMark = true;
        } else if (group.Refresh(&port, nullptr, false, CParamGroup::kPollMask) == 1) {
            mailbox.RedrawParamView.store(true);
        }
        // The time is stored for failed polls too. The view tick takes it out of the mailbox and
        // shows it in the status line.
        mailbox.LastPollMs.store(platform::TicksSince(start));
    }
    return true;
}

bool CCommThread::RefreshGroup(CParamGroup& group, CComPort& port)
{
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(0))
        return false;
    CDevice& device = m_document.Device();
    ShowProgressWindow();
    NoteActivity();
    m_frame.Connection().RefreshGroupFromDevice(group, m_document, port, &m_progress, false);
    // A page of the LED matrix shows the output matrix too.
    const bool hasLedRows = group.FindParam(std::to_string(kCodeLedRows)) != nullptr;
    // Stays null when the group has no such item or the device has no output matrix; the second
    // read is then left out.
    CParamGroup* matrix = hasLedRows ? device.FindGroupByType(kGroupTypeOutputMatrix) : nullptr;
    if (matrix != nullptr) {
        if (StopRequested(port))
            return false;
        matrix->Refresh(&port, &m_progress, false, CParamGroup::kFullRefreshMask);
    }
    return FinishRead(port);
}

// Reads the groups linked to the current one that are still flagged as unread, one after the other
// under a single port lock. A group that fails keeps its flag, so a later request picks it up
// again.
bool CCommThread::ReadFlaggedGroups(CParamGroup& group, CComPort& port)
{
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(0))
        return false;
    CDevice& device = m_document.Device();
    const std::string portName = PortName(port);
    ShowProgressWindow();
    NoteActivity();
    if (group.IsNotYetRead()) {
        m_progress.SetOperation(CDeviceConnection::kRefreshOperation, portName);
        // Done once before the loop, so all the group reads below run in the same login.
        port.EnsureAccessLevel(&m_progress);
        for (CParamGroup* member : device.GetLinkedGroups(group)) {
            // A cancel or a silent port skips the remaining members one by one, and groups already
            // read are not read twice.
            if (member == nullptr || port.IsCancelled() || port.IsNotResponding() || !member->IsNotYetRead())
                continue;
            if (StopRequested(port))
                break;
            // A drawing of the group holds its page; the read waits for it and then keeps the page
            // until the group is complete, so no drawing sees it half read.
            std::unique_lock<std::recursive_mutex> page;
            if (!WaitForPage(*member, port, page))
                break;
            if (device.ReadGroupInfo(&port, member->GetIndex(), &m_progress) == 1) {
                // The links are rebuilt before the flag is cleared, so a group no longer counts as
                // unread while its links are still the old ones.
                device.LinkDeviceModel();
                member->SetNotYetRead(false);
            }
        }
    }
    return FinishRead(port);
}

bool CCommThread::RefreshAfterWrite(CComPort& port)
{
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(0))
        return false;
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    const std::string portName = PortName(port);
    ShowProgressWindow();
    m_progress.SetOperation(CDeviceConnection::kRefreshOperation, portName);
    NoteActivity();
    if (m_document.Device().RefreshMarkedGroups(&port, &m_progress)) {
        int resume = EVT_REFRESH_AFTER_WRITE;
        // Clears the resume event only if it is still this refresh. If another event has been
        // stored meanwhile, the exchange fails and that event stays in place.
        mailbox.ResumeWriteEvent.compare_exchange_strong(resume, CDeviceConnection::kNoResumeEvent);
    }
    return FinishRead(port);
}

bool CCommThread::Relogin(CComPort& port)
{
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(0))
        return false;
    // No window is passed, so the login stays silent. The job counts as handled whatever the login
    // gives; the port's own state tells whether the link still answers.
    port.EnsureAccessLevel(nullptr);
    return true;
}

bool CCommThread::TriggerRecording(CComPort& port)
{
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(0))
        return false;
    // A relay without the trigger item has nothing to set.
    const std::string& item = m_document.Device().GetManualTriggerItem();
    if (!item.empty())
        port.SetItem(item, "#1", nullptr);
    // Also true when there was no item to set, so such a request is finished and not treated as a
    // failure.
    return true;
}

bool CCommThread::ServeVirtualMeasurement(CComPort& port)
{
    // A port busy with other work leaves the requests for the pane's next signal.
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(0))
        return false;
    if (IVirtualMeasPane* pane = m_document.VirtualMeas())
        pane->ServiceDevice(port, nullptr);
    return true;
}

bool CCommThread::Write(CParamGroup& group, CComPort& port, int kind, bool silent)
{
    // A silent write gets no window. The two boot members are handed over with the call and belong
    // to the request being served.
    CSettingsWrite& write = m_frame.Connection().SettingsWrite();
    return write.WriteSettingsLocked(port, m_document, &group, silent ? nullptr : &m_progress, m_askRebootNow,
                                     m_rebootNeeded, kind);
}
