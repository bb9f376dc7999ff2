#include "app/writing/WriteCompareCommands.h"

#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/connection/DeviceConnection.h"
#include "app/connection/ConnectionTicks.h"
#include "app/connection/VirtualMeasHooks.h"
#include "app/frame/MainFrame.h"
#include "app/writing/SettingsWrite.h"
#include "comm/ComPort.h"
#include "common/Host.h"
#include "model/CompareResultGroup.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "model/ModelGuard.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"
#include "shell/ProgramOptions.h"

namespace {

constexpr int kBootOperation = 13;
constexpr int kCompareOperation = 7;
constexpr uint32_t kBootLockWaitMs = 6000;
constexpr uint32_t kCompareLockWaitMs = 5000;
constexpr int kBootSteps = 6;
constexpr int kBootBudgetMs = 10000;
// The relay is asked for its permission once in this time; the answers that allow a boot must
// come in a row.
constexpr uint32_t kBootAskPeriodMs = 1500;
constexpr uint32_t kBootPumpSliceMs = 10;
constexpr uint32_t kBootSleepMs = 75;
constexpr uint32_t kBeforeResetMs = 1000;
constexpr uint32_t kResumeWriteDelayMs = 250;
constexpr int kAnswersKnownFamily = 2;
constexpr int kAnswersOtherFamily = 5;
constexpr int kFamilyKnown = 1;
constexpr uint32_t kCompareReadMask = 405;
constexpr uint32_t kCompareWriteMask = 109;
constexpr const char* kCompareGroupTitle = "CMP RESULTS";

} // namespace

CWriteCompareCommands::CWriteCompareCommands(CMainFrame& frame)
    : m_frame(frame), m_document(frame.Document()), m_progress(frame.Progress())
{
}

void RegisterWriteCompareCommands(CFrameCommandHandlers& handlers, CWriteCompareCommands& commands)
{
    CWriteCompareCommands* c = &commands;
    handlers.Register(FrameCmd::kWriteAll, [c] { c->OnWriteAll(); });
    handlers.Register(FrameCmd::kWriteChanged, [c] { c->OnWriteChanged(); });
    handlers.Register(FrameCmd::kWriteView, [c] { c->OnWriteView(); });
    handlers.Register(FrameCmd::kRefreshGroup, [c] { c->OnRefreshGroup(); });
    handlers.Register(FrameCmd::kBootDevice, [c] { c->OnBootDevice(); });
    handlers.Register(FrameCmd::kSyncTime, [c] { c->OnSyncTime(); });
    handlers.Register(FrameCmd::kCompare, [c] { c->CompareWithDevice(); });
}

void CWriteCompareCommands::RequestWrite(int event, bool resetPolls)
{
    if (m_frame.Connection().GetOnlinePort() == nullptr)
        return;
    const ProgramOptions& options = ProgramOptions::Current();
    m_frame.Connection().SettingsWrite().SetChangeLogPath(options.changesLogEnable != 0 ? options.changesLogPath
                                                                                        : QString());
    if (resetPolls)
        CDeviceConnection::ResetPollEvents();
    shell::CCommEvents::Current().Signal(static_cast<CommEvent>(event));
}

void CWriteCompareCommands::OnWriteAll()
{
    RequestWrite(EVT_WRITE_ALL, false);
}

void CWriteCompareCommands::OnWriteChanged()
{
    RequestWrite(EVT_WRITE_CHANGED, true);
}

void CWriteCompareCommands::OnWriteView()
{
    RequestWrite(EVT_WRITE_VIEW, true);
}

void CWriteCompareCommands::OnRefreshGroup()
{
    m_frame.Connection().GetOnlinePort();
    shell::CCommEvents::Current().Signal(EVT_REFRESH_GROUP);
}

void CWriteCompareCommands::OnSyncTime()
{
    CDeviceConnection::ResetPollEvents();
    shell::CCommEvents::Current().Signal(EVT_SYNC_TIME);
    shell::Mailbox().LastActivityTick.store(platform::TickCount());
}

void CWriteCompareCommands::OpenCommandProgress(CComPort& port, int operation)
{
    if (!m_progress.IsCreated()) {
        m_progress.Create();
        m_progress.SetLanguage(m_document.Device().ReadLanguage(&port, &m_progress));
        m_progress.EnableStop(true);
    }
    std::string name;
    port.GetPortName(name);
    m_progress.SetOperation(operation, name);
}

void CWriteCompareCommands::OnBootDevice()
{
    shell::ComThreadMailbox& mailbox = shell::Mailbox();
    mailbox.RebootNeeded.store(false);
    mailbox.RebootQuestionShown.store(false);
    m_frame.Timers().KillTimer(IFrameTimers::kViewRefresh);
    BootDevice();
    if (!m_frame.IsConnected())
        return;
    m_frame.Ticks().StartSessionTimers();
    if (!m_frame.Connection().IsCommThreadRunning())
        m_frame.Connection().StartCommThread();
    const int resume = mailbox.ResumeWriteEvent.load();
    if (resume != CDeviceConnection::kNoResumeEvent) {
        // The write the boot interrupted goes on.
        platform::PumpFor(kResumeWriteDelayMs);
        shell::CCommEvents::Current().Signal(static_cast<CommEvent>(resume));
    }
}

void CWriteCompareCommands::BootDevice()
{
    platform::CSingleLock guard(&m_bootGuard);
    if (!guard.Lock(0))
        return;
    CComPort* port = m_frame.Connection().GetOnlinePort();
    if (port == nullptr)
        return;
    platform::CSingleLock lock(&port->PortLock());
    if (!m_frame.Connection().WaitForPortLock(*port, lock, false, kBootLockWaitMs))
        return;
    OpenCommandProgress(*port, kBootOperation);
    m_progress.SetRange(0, kBootSteps);
    m_progress.SetStep(1);
    int needed = kAnswersOtherFamily;
    if (port->IdentifyFamily(&m_progress) == kFamilyKnown) {
        needed = kAnswersKnownFamily;
        m_frame.VirtualMeas().StopVirtualMeas(port, &m_progress);
    }
    int outcome = AskBootPermission(*port, needed);
    if (outcome == kBootAllowed)
        outcome = SendBootReset(*port);
    if (outcome == kBootEnded) {
        m_progress.DestroyWindow();
        port->ResetErrorFlags();
        return;
    }
    EndBoot(*port, outcome == kBootFailed);
}

int CWriteCompareCommands::AskBootPermission(CComPort& port, int needed)
{
    int budget = kBootBudgetMs;
    int allowed = 0;
    while (budget > 0) {
        m_progress.StepIt();
        const uint32_t start = platform::TickCount();
        while (!platform::TicksElapsed(start, kBootAskPeriodMs)) {
            platform::PumpFor(kBootPumpSliceMs);
            if (m_progress.IsCancelled())
                return kBootEnded;
            platform::SleepMs(kBootSleepMs);
        }
        if (!port.CheckAlive(true, nullptr))
            return port.IsCancelled() ? kBootEnded : kBootFailed;
        m_progress.AddLine(m_frame.Text("REQUESTING PERMISSION TO BOOT", "PYYDETÄÄN LUPAA UUDELLEENKÄYNNISTYKSELLE"));
        const int answer = port.IsResetAllowed(&m_progress);
        if (answer == 0) {
            m_progress.AddLine(m_frame.Text("..........Denied", "..........Kielletty"));
            allowed = 0;
            budget += static_cast<int>(kBootAskPeriodMs);
        } else if (answer == 1) {
            ++allowed;
            const std::string line =
                m_frame.Text("..........Booting Allowed(", "..........Uudelleenkäynnistys sallittu(") +
                std::to_string(allowed) + "/" + std::to_string(needed) + ")";
            m_progress.AddLine(line);
        } else if (m_progress.IsCancelled()) {
            return kBootEnded;
        } else {
            allowed = 0;
        }
        budget -= static_cast<int>(kBootAskPeriodMs);
        if (allowed >= needed)
            break;
    }
    return kBootAllowed;
}

int CWriteCompareCommands::SendBootReset(CComPort& port)
{
    m_progress.AddLine(m_frame.Text("SENDING RESET COMMAND TO DEVICE", "LÄHETETÄÄN UUDELLEENKÄYNNISTYSKOMENTO LAITTEELLE"));
    platform::SleepMs(kBeforeResetMs);
    const int result = port.ResetDevice(&m_progress);
    if (result == kTransactDone || result == kTransactRetried) {
        port.WaitForRestart(&m_progress, true);
        shell::Mailbox().BootPending.store(false);
        port.EnsureAccessLevel(&m_progress);
        return kBootDone;
    }
    if (result == kTransactCancelled) {
        shell::Mailbox().DisconnectRequest.store(true);
        return kBootEnded;
    }
    return kBootFailed;
}

void CWriteCompareCommands::EndBoot(CComPort& port, bool failed)
{
    if (port.IsCancelled())
        port.ResetErrorFlags();
    if (m_progress.IsCreated()) {
        if (m_progress.IsCancelled())
            port.ResetErrorFlags();
        m_progress.DestroyWindow();
    }
    // The frame disconnects on its next tick: the relay's state after a failed boot is unknown.
    if (failed)
        shell::Mailbox().DisconnectRequest.store(true);
}

void CWriteCompareCommands::CompareWithDevice()
{
    platform::CSingleLock guard(&m_compareGuard);
    if (!guard.Lock(0) || !m_frame.DocumentHasModel())
        return;
    CComPort* port = m_document.ActivePort();
    if (port == nullptr)
        return;
    CDevice& device = m_document.Device();
    CParamGroup* found = device.FindGroupByType(kGroupTypeCompareResult);
    // A new group in the list: nothing of the worker's or of a drawing may walk it meanwhile. The
    // model's guard comes before the port, as the worker takes them, so that a write of the
    // worker's holding the guard is not left waiting out its time for the port.
    CModelChangeLock change(device.ModelGuard());
    if (found == nullptr)
        change.Lock(platform::kInfinite);
    platform::CSingleLock lock(&port->PortLock());
    if (!m_frame.Connection().WaitForPortLock(*port, lock, false, kCompareLockWaitMs)) {
        // Without a word the user would take the missing results for agreement.
        IHost::Current().ShowSystemMessage(kCompareNotDoneText, kCompareNotDoneCaption, SystemIcon::Warning);
        return;
    }
    if (found == nullptr) {
        found = device.FindOrCreateCompareGroup(kCompareGroupTitle, kGroupTypeCompareResult);
        change.Unlock();
        // The folder shown stays (a new list would be folder 1's) and now lists the result too.
        if (m_frame.FolderViewFlags(2) != 0)
            m_frame.GroupList().FillFolderList(m_frame.GroupList().CurrentFolder());
        else
            m_frame.View().FillGroupList();
    }
    auto* result = dynamic_cast<CCompareResultGroup*>(found);
    if (result == nullptr)
        return;
    OpenCommandProgress(*port, kCompareOperation);
    m_progress.SetRange(0, device.GetGroupCount());
    m_progress.SetStep(1);
    // A window kept from an earlier operation keeps its bars where that left them.
    m_progress.SetPos(0);
    m_progress.SetSubPos(0);
    result->BeginReport();
    const int compared = CompareGroups(*port, *result);
    if (compared == kCompareLost) {
        lock.Unlock();
        m_frame.Connection().DisconnectDevice();
        // The comparison asks its alive checks quietly; the lost connection is told once here.
        IHost::Current().ShowSystemMessage(kCompareLostText, kCompareLostCaption, SystemIcon::Warning);
        return;
    }
    m_progress.DestroyWindow();
    if (compared == kCompareFoundDifferences)
        ShowCompareResults();
    else
        result->AddNoDifferences();
}

int CWriteCompareCommands::CompareGroups(CComPort& port, CCompareResultGroup& result)
{
    CDevice& device = m_document.Device();
    bool differences = false;
    // A group or item that could not be compared is no agreement: its FAILED rows are shown, and
    // a comparison broken off is never reported as finding nothing.
    bool incomplete = false;
    for (int i = 0; i < device.GetGroupCount(); ++i) {
        if (!m_progress.IsCreated()) {
            incomplete = true;
            break;
        }
        CParamGroup* group = device.GetGroup(i);
        // The results are not compared with themselves.
        if (group == nullptr || group == &result)
            continue;
        // The group's comparison steps the upper bar itself: a second step here ran it past its
        // end, where it starts over.
        m_progress.AddLine(group->GetDescription());
        const int flags = group->CompareSettings(&port, &m_progress, kCompareReadMask, kCompareWriteMask, &result);
        differences = differences || (flags & kCompareDifferent) != 0;
        incomplete = incomplete || (flags & kCompareIncomplete) != 0;
        if (port.IsCancelled()) {
            incomplete = true;
            break;
        }
        // A relay that failed the alive check before a group is as lost as one that stopped
        // answering within it: the other groups would each wait out their time-outs.
        if (port.IsNotResponding() || port.IsDeviceLost())
            return kCompareLost;
        if (m_progress.IsCancelled()) {
            incomplete = true;
            break;
        }
    }
    return differences || incomplete ? kCompareFoundDifferences : kCompareNoDifferences;
}

void CWriteCompareCommands::ShowCompareResults()
{
    CDevice& device = m_document.Device();
    for (int i = 1; i < device.GetGroupCount(); ++i) {
        CParamGroup* group = device.GetGroup(i);
        if (group != nullptr && group->GetGroupType() == kGroupTypeCompareResult) {
            m_frame.ShowGroup(i);
            break;
        }
    }
    m_frame.View().RepaintParamView();
}
