// The transfers from the relay share one frame: a guard against a second start while the first
// pumps messages, the port lock, the idle disconnection held off, and a check afterwards that the
// relay still answers.

#include "app/iec61850/Iec61850Commands.h"

#include "app/frame/FrameCommands.h"
#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"
#include "app/writing/WriteCompareCommands.h"
#include "app/document/Morvex3Doc.h"
#include "app/iec61850/SclConfigureJob.h"
#include "comm/CommSettings.h"
#include "comm/ComPort.h"
#include "iec61850/EdsFileBuffer.h"
#include "iec61850/SclModel.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "model/ParamGroup.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "shell/ComThreadMailbox.h"

#include <array>
#include <memory>

namespace {

constexpr uint32_t kTransferPortLockWaitMs = 15000;
constexpr uint32_t kSettleMs = 100;
constexpr uint32_t kIdleDisconnectMs = 5000;
constexpr int kBusyTransfer = 1;
// The group that names the device's identification items (it is read as an item table).

bool IsIec61850Group(const CParamGroup& group)
{
    // The caption counts by its beginning, while "ZC_Protocol" must match the whole name and then
    // counts under any caption.
    const std::string& caption = group.GetDescription();
    return caption.starts_with("IEC 61850") || caption.starts_with("GOOSE") || group.GetName() == "ZC_Protocol";
}

std::string NameOf(const CComPort& port)
{
    std::string name;
    port.GetPortName(name);
    return name;
}

} // namespace

CIec61850Commands::CIec61850Commands(CMainFrame& frame, CWriteCompareCommands& writing)
    : m_frame(frame), m_document(frame.Document()), m_progress(frame.Progress()), m_writing(writing)
{
}

void RegisterIec61850Commands(CFrameCommandHandlers& handlers, CIec61850Commands& commands)
{
    using namespace FrameCmd;
    // The handlers keep this pointer, so the commands object must live as long as they can be
    // called.
    CIec61850Commands* c = &commands;
    handlers.Register(kGetIcd, [c] { c->OnGetIcdFile(); });
    handlers.Register(kGetCidIid, [c] { c->OnGetCidIidFile(); });
    handlers.Register(kCreateIcd, [c] { c->OnCreateIcdFile(); });
    handlers.Register(kConfigureScl, [c] { c->OnConfigureScl(); });
    handlers.Register(kGetDeviceNetEds, [c] { c->OnGetDeviceNetEds(); });
    handlers.Register(kGetEtherNetIpEds, [c] { c->OnGetEtherNetIpEds(); });
}

// Runs `transfer` with the port locked and the idle timer stopped. False means that it never ran:
// one is already running under this guard, no port is online or the port lock was not obtained.
// True says only that it ran, not that it succeeded, so callers track the outcome themselves.
bool CIec61850Commands::RunGuardedTransfer(platform::CSemaphore& guard, const std::function<void(CComPort&)>& transfer,
                                    const std::function<void()>& afterReady)
{
    platform::CSingleLock running(&guard);
    // A zero wait turns a second start away at once. Waiting here would block the very thread that
    // has to finish the first transfer.
    if (!running.Lock(0))
        return false;
    platform::PumpFor(kSettleMs);
    m_frame.View().SetWaitCursor(true);
    // The destructor restores the cursor on every way out, including the early returns below.
    struct WaitCursorEnd {
        IFrameView& view;
        ~WaitCursorEnd() { view.SetWaitCursor(false); }
    } waitCursor{m_frame.View()};

    CComPort* port = m_frame.Connection().GetOnlinePort();
    if (port == nullptr)
        return false;
    shell::Mailbox().LastActivityTick.store(platform::TickCount());
    // The lock object lives until the function returns, so it also covers `afterReady` and the
    // final CheckAlive. It goes before the guard, being declared later.
    platform::CSingleLock lock(&port->PortLock());
    if (!m_frame.Connection().WaitForPortLock(*port, lock, false, kTransferPortLockWaitMs))
        return false;
    // Stopped only once the port is locked, so the early returns above leave the idle timer
    // running.
    m_frame.Timers().KillTimer(IFrameTimers::kIdleDisconnect);

    transfer(*port);

    // The timer is armed again only if the setting asks for it and no continuous update runs. The
    // fresh activity tick keeps the length of the transfer from counting as idle time.
    if (m_frame.CommSettings().Settings().enableDisConTimeout != 0 && !m_frame.IsContUpdate()) {
        m_frame.Timers().SetTimer(IFrameTimers::kIdleDisconnect, kIdleDisconnectMs);
        shell::Mailbox().LastActivityTick.store(platform::TickCount());
    }
    m_frame.Connection().ShowReadyStatus();
    if (afterReady)
        afterReady();
    // The operands are ordered so that the relay is asked only while connected and with no
    // disconnection requested. After a cancelled or faulty transfer EndFailedTransfer has already
    // set the request, and the check is skipped.
    if (m_frame.IsConnected() && !shell::Mailbox().DisconnectRequest.load() && !port->CheckAlive(true, nullptr))
        shell::Mailbox().DisconnectRequest.store(true);
    return true;
}

// With errors or a cancel the link is given up: a disconnection is requested and the progress
// window can be closed. Any other failure keeps the link and drains it first.
void CIec61850Commands::EndFailedTransfer(CComPort& port)
{
    if (m_progress.GetErrorCount() > 0 || m_progress.IsCancelled()) {
        shell::Mailbox().DisconnectRequest.store(true);
        m_progress.EnableClose(true);
        m_progress.EnableStop(false);
        return;
    }
    // The relay may still be sending the rest of its file: nothing else can be said to it until then.
    m_progress.SetOperation(kDrainOperation, NameOf(port));
    // The lines are read only to be discarded; the loop ends when ReadLine returns zero or less.
    std::array<char, 1024> line{};
    while (port.ReadLine(line.data(), line.size(), &m_progress) > 0)
        m_progress.StepIt();
}

void CIec61850Commands::OpenTransferProgress(CComPort& port, int operation)
{
    // The window may still be there from an earlier transfer; it is then reused, with its log
    // cleared.
    if (!m_progress.IsCreated())
        m_progress.Create();
    m_progress.SetLanguage(m_frame.Language());
    m_progress.ClearLog();
    m_progress.EnableStop(true);
    m_progress.SetOperation(operation, NameOf(port));
}

void CIec61850Commands::RereadIec61850Groups(CComPort& port)
{
    m_progress.AddLine("/     REFRESHING IEC 61850 CONFIGURATION:   ");
    CDevice& device = m_document.Device();
    for (int i = 0; i < device.GetGroupCount(); ++i) {
        CParamGroup* group = device.GetGroup(i);
        // GetGroup may yield null for an index within the count, so both that and unrelated groups
        // are passed over.
        if (group == nullptr || !IsIec61850Group(*group))
            continue;
        m_progress.AddLine("/     Reading: " + group->GetDescription());
        if (group->GetGroupType() == kGroupTypeItemTable)
            group->ReadItemTable(&port, &m_progress, true);
        else
            group->ReadParamInfos(&port, &m_progress);
    }
}

void CIec61850Commands::GetIcdFile(bool iidMode)
{
    // ICD and CID/IID share one guard, so neither can start while the other runs.
    RunGuardedTransfer(m_icdGuard, [this, iidMode](CComPort& port) {
        OpenTransferProgress(port, CDeviceConnection::kRefreshOperation);
        // The window stays for the user: it can be closed once nothing runs in it any more.
        struct CloseWhenDone {
            CProgressLogDlg& progress;
            ~CloseWhenDone()
            {
                progress.EnableClose(true);
                progress.EnableStop(false);
            }
        } closeWhenDone{m_progress};
        // The groups come first, so that the device handed to the model holds values just read
        // from the relay.
        RereadIec61850Groups(port);
        CSclModel model(&m_document.Device());
        PrepareSclModel(model);
        if (!model.RunOptionsDialog(iidMode))
            return;
        m_progress.SetOperation(iidMode ? kIidOperation : kIcdOperation, NameOf(port));
        m_frame.Connection().ShowBusyStatus(kBusyTransfer);
        if (model.ReadIcdFromDevice(port, &m_progress))
            model.SaveFromDevice();
        else
            EndFailedTransfer(port);
    });
}

void CIec61850Commands::GetEdsFile(bool deviceNet)
{
    // Each EDS kind has its own guard, but both still compete for the same port lock.
    RunGuardedTransfer(
        deviceNet ? m_deviceNetGuard : m_etherNetIpGuard,
        [this, deviceNet](CComPort& port) {
            CEdsFileBuffer eds;
            eds.SetFileChooser(m_frame.FileChooser());
            OpenTransferProgress(port, kEdsOperation);
            m_frame.Connection().ShowBusyStatus(kBusyTransfer);
            if (eds.ReadEdsFile(port, &m_progress, deviceNet))
                eds.SaveAs();
            else
                EndFailedTransfer(port);
        },
        [this] {
            // With a disconnection requested the window stays, so the log of the failed transfer
            // can still be read.
            if (!shell::Mailbox().DisconnectRequest.load())
                m_progress.DestroyWindow();
        });
}

void CIec61850Commands::PrepareSclModel(CSclModel& model)
{
    model.SetOptionsChooser(m_chooseSclOptions);
    model.SetFileChooser(m_frame.FileChooser());
}

// Works from the document's device alone, so it needs neither a port nor the transfer guard.
void CIec61850Commands::OnCreateIcdFile()
{
    CSclModel model(&m_document.Device());
    PrepareSclModel(model);
    if (model.RunOptionsDialog(false))
        model.CreateIcdFromTemplate();
}

void CIec61850Commands::OnConfigureScl()
{
    // A factory that has been set replaces the standard configurator; either may yield no job,
    // which ends the command quietly.
    const std::unique_ptr<ISclConfigureJob> job =
        m_sclConfigureFactory ? m_sclConfigureFactory()
                              : ISclConfigureJob::MakeConfigurator(m_installSclConfiguratorDialogs);
    if (job == nullptr)
        return;
    // The transfer fills these by reference before RunGuardedTransfer returns, since it runs
    // within that call.
    bool changed = false;
    bool datasetsWritten = false;
    const bool ran = RunGuardedTransfer(
        m_configureGuard,
        [&](CComPort& port) {
            m_frame.Connection().ShowBusyStatus(kBusyTransfer);
            job->SetPort(&port, &m_progress, m_frame.Language());
            changed = job->Run(datasetsWritten);
        },
        [this] {
            if (!shell::Mailbox().DisconnectRequest.load())
                m_progress.DestroyWindow();
        });
    if (!ran)
        return;
    // Called after RunGuardedTransfer has returned, so the write does not start while this command
    // still holds the port lock and its guard.
    if (changed)
        m_writing.OnWriteChanged();
    // Independent of `changed`: written datasets alone are enough to mark a boot as pending, and
    // after a write the mark is set last.
    if (datasetsWritten && !shell::Mailbox().BootPending.load())
        shell::Mailbox().BootPending.store(true);
}
