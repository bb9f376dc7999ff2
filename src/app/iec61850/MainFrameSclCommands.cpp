// CMainFrame: the IEC 61850 and fieldbus description files. The transfers from the relay share one
// frame: a guard against a second start while the first pumps messages, the port lock, the idle
// disconnection held off, and a check afterwards that the relay still answers.

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "app/iec61850/SclConfigureJob.h"
#include "comm/CommSettings.h"
#include "comm/ComPort.h"
#include "iec61850/EdsFileBuffer.h"
#include "iec61850/SclModel.h"
#include "model/Device.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"

#include <array>

namespace {

// The wait for the port lock is bounded: after 15 s the command gives up instead of hanging the
// frame.
constexpr uint32_t kTransferPortLockWaitMs = 15000;
constexpr uint32_t kSettleMs = 100;
constexpr uint32_t kIdleDisconnectMs = 5000;
constexpr int kBusyTransfer = 1;
// The group that names the device's identification items (it is read as an item table).
constexpr int32_t kIdentificationGroupType = 34;

// Picks the groups to reread by two tests: the caption must begin with one of the two prefixes,
// case included, or the internal name must match exactly. A caption that merely contains "GOOSE"
// further on does not count.
bool IsIec61850Group(const CParamGroup& group)
{
    const std::string& caption = group.GetDescription();
    return caption.starts_with("IEC 61850") || caption.starts_with("GOOSE") || group.GetName() == "ZC_Protocol";
}

// The enumerators are indexes into the array in Guard, so their order must match the array's and a
// new one needs an entry there.
enum GuardedCommand { kGuardIcd, kGuardConfigure, kGuardDeviceNet, kGuardEtherNetIp };

// A long transfer's own semaphore, tried without waiting.
platform::CSemaphore& Guard(GuardedCommand command)
{
    // Function statics outlive the call, so each start of a command tries the same semaphore. A
    // maximum of 1 lets one run hold it at a time.
    static platform::CSemaphore icd(1, 1);
    static platform::CSemaphore configure(1, 1);
    static platform::CSemaphore deviceNet(1, 1);
    static platform::CSemaphore etherNetIp(1, 1);
    static const std::array<platform::CSemaphore*, 4> guards{&icd, &configure, &deviceNet, &etherNetIp};
    return *guards[static_cast<size_t>(command)];
}

std::string NameOf(const CComPort& port)
{
    std::string name;
    port.GetPortName(name);
    return name;
}

} // namespace

// Returns true once the transfer has run, even if it failed; callers learn the outcome from their
// own captured variables. The locals unwind in reverse on every return: first the port lock, then
// the wait cursor, last the guard, so a command cannot restart before the port is free.
bool CMainFrame::RunGuardedTransfer(platform::CSemaphore& guard, const std::function<void(CComPort&)>& transfer,
                                    const std::function<void()>& afterReady)
{
    platform::CSingleLock running(&guard);
    // A zero timeout makes a second start return at once. Waiting here would block the very thread
    // that has to finish the first run.
    if (!running.Lock(0))
        return false;
    // Pumping happens with the guard already held, and the port is looked up only afterwards,
    // since handled messages may have changed the connection.
    platform::PumpFor(kSettleMs);
    View().SetWaitCursor(true);
    // Restores the cursor from a destructor because there are several ways out below.
    struct WaitCursorEnd {
        IFrameView& view;
        ~WaitCursorEnd() { view.SetWaitCursor(false); }
    } waitCursor{View()};

    CComPort* port = GetOnlinePort();
    if (port == nullptr)
        return false;
    shell::Mailbox().LastActivityTick.store(platform::TickCount());
    platform::CSingleLock lock(&port->PortLock());
    if (!WaitForPortLock(*port, lock, false, kTransferPortLockWaitMs))
        return false;
    // Stopped only once the port lock is held, so the early returns above leave the idle timer
    // running as it was.
    Timers().KillTimer(IFrameTimers::kIdleDisconnect);

    transfer(*port);

    // The timer comes back only when the setting asks for it and no continuous update is on. The
    // activity tick is renewed as well, so that the time spent in the transfer is not counted as
    // idleness.
    if (m_commSettings->Settings().enableDisConTimeout != 0 && !m_contUpdate) {
        Timers().SetTimer(IFrameTimers::kIdleDisconnect, kIdleDisconnectMs);
        shell::Mailbox().LastActivityTick.store(platform::TickCount());
    }
    ShowReadyStatus();
    // Called before the alive check, so a disconnect request seen by the callback was not raised
    // by that check.
    if (afterReady)
        afterReady();
    // The relay is asked only while connected and when no disconnection is already requested; no
    // answer requests one. The port lock is still held here.
    if (m_connected && !shell::Mailbox().DisconnectRequest.load() && !port->CheckAlive(true, nullptr))
        shell::Mailbox().DisconnectRequest.store(true);
    return true;
}

// Chooses between two endings. With logged errors or a cancel the link is given up and the window
// is left closable, so its log can be read. Otherwise the link is kept and the input is emptied,
// so that the next command does not take leftover file lines for its answer.
void CMainFrame::EndFailedTransfer(CComPort& port)
{
    if (m_progress.GetErrorCount() > 0 || m_progress.IsCancelled()) {
        shell::Mailbox().DisconnectRequest.store(true);
        m_progress.EnableClose(true);
        m_progress.EnableStop(false);
        return;
    }
    // The relay may still be sending the rest of its file: nothing else can be said to it until then.
    m_progress.SetOperation(kDrainOperation, NameOf(port));
    std::array<char, 1024> line{};
    // Ends at the first read that returns zero or less; the lines themselves are discarded.
    while (port.ReadLine(line.data(), line.size(), &m_progress) > 0)
        m_progress.StepIt();
}

// Reuses one window for all transfers: it is created on first use, and the log of the previous run
// is cleared before the new operation is set.
void CMainFrame::OpenTransferProgress(CComPort& port, int operation)
{
    if (!m_progress.IsCreated())
        m_progress.Create();
    m_progress.SetLanguage(m_language);
    m_progress.ClearLog();
    m_progress.EnableStop(true);
    m_progress.SetOperation(operation, NameOf(port));
}

// Refreshes the device model in place, so it has to run before a CSclModel is built on the same
// device.
void CMainFrame::RereadIec61850Groups(CComPort& port)
{
    m_progress.AddLine("/     REFRESHING IEC 61850 CONFIGURATION:   ");
    CDevice& device = m_document.Device();
    for (int i = 0; i < device.GetGroupCount(); ++i) {
        CParamGroup* group = device.GetGroup(i);
        if (group == nullptr || !IsIec61850Group(*group))
            continue;
        m_progress.AddLine("/     Reading: " + group->GetDescription());
        // The identification group is read through its item table; other matching groups go
        // through their parameter infos.
        if (group->GetGroupType() == kIdentificationGroupType)
            group->ReadItemTable(&port, &m_progress, true);
        else
            group->ReadParamInfos(&port, &m_progress);
    }
}

// Rereads the groups, asks for the options, then reads and saves the file, all under one port
// lock. Cancelling the options ends the transfer early, but the steps after it in
// RunGuardedTransfer still run.
void CMainFrame::GetIcdFile(bool iidMode)
{
    RunGuardedTransfer(Guard(kGuardIcd), [this, iidMode](CComPort& port) {
        OpenTransferProgress(port, kRefreshOperation);
        // The window stays for the user: it can be closed once nothing runs in it any more.
        struct CloseWhenDone {
            CProgressLogDlg& progress;
            // Runs on the cancelled, failed and successful paths alike.
            ~CloseWhenDone()
            {
                progress.EnableClose(true);
                progress.EnableStop(false);
            }
        } closeWhenDone{m_progress};
        RereadIec61850Groups(port);
        CSclModel model(&m_document.Device());
        PrepareSclModel(model);
        if (!model.RunOptionsDialog(iidMode))
            return;
        m_progress.SetOperation(iidMode ? kIidOperation : kIcdOperation, NameOf(port));
        ShowBusyStatus(kBusyTransfer);
        if (model.ReadIcdFromDevice(port, &m_progress))
            model.SaveFromDevice();
        else
            EndFailedTransfer(port);
    });
}

// The two kinds of EDS file have separate guards, yet both still have to obtain the same port's
// lock.
void CMainFrame::GetEdsFile(bool deviceNet)
{
    RunGuardedTransfer(
        Guard(deviceNet ? kGuardDeviceNet : kGuardEtherNetIp),
        [this, deviceNet](CComPort& port) {
            CEdsFileBuffer eds;
            eds.SetFileChooser(m_chooser);
            OpenTransferProgress(port, kEdsOperation);
            ShowBusyStatus(kBusyTransfer);
            if (eds.ReadEdsFile(port, &m_progress, deviceNet))
                eds.SaveAs();
            else
                EndFailedTransfer(port);
        },
        [this] {
            // The window is removed after a normal end, but stays when a disconnection was
            // requested, as EndFailedTransfer does after errors, so the log remains readable.
            if (!shell::Mailbox().DisconnectRequest.load())
                m_progress.DestroyWindow();
        });
}

void CMainFrame::PrepareSclModel(CSclModel& model)
{
    model.SetOptionsChooser(m_chooseSclOptions);
    model.SetFileChooser(m_chooser);
}

// Works from the document's device alone, so it needs neither a port nor a guard.
void CMainFrame::OnCreateIcdFile()
{
    CSclModel model(&m_document.Device());
    PrepareSclModel(model);
    if (model.RunOptionsDialog(false))
        model.CreateIcdFromTemplate();
}

// The job is made before the port is locked, and its results are acted on after the lock is
// released. The lambdas may capture the locals by reference because RunGuardedTransfer calls them
// before it returns.
void CMainFrame::OnConfigureScl()
{
    const std::unique_ptr<ISclConfigureJob> job =
        m_sclConfigureFactory ? m_sclConfigureFactory()
                              : ISclConfigureJob::MakeConfigurator(m_installSclConfiguratorDialogs);
    if (job == nullptr)
        return;
    bool changed = false;
    bool datasetsWritten = false;
    const bool ran = RunGuardedTransfer(
        Guard(kGuardConfigure),
        [&](CComPort& port) {
            ShowBusyStatus(kBusyTransfer);
            job->SetPort(&port, &m_progress, m_language);
            changed = job->Run(datasetsWritten);
        },
        [this] {
            if (!shell::Mailbox().DisconnectRequest.load())
                m_progress.DestroyWindow();
        });
    // When the command did not run, both flags are still false and nothing follows.
    if (!ran)
        return;
    // Writing comes after the guarded part, when this command no longer holds the port lock.
    if (changed)
        OnWriteChanged();
    // Independent of the write above: datasets sent without changed parameters still mark a
    // restart as pending.
    if (datasetsWritten && !shell::Mailbox().BootPending.load())
        shell::Mailbox().BootPending.store(true);
}
