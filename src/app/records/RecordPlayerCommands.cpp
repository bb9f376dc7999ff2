#include "app/records/RecordPlayerCommands.h"

#include "app/connection/DeviceConnection.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "comm/CommSettings.h"
#include "comm/ComPort.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"
#include "records/Recorder.h"
#include "records/VirtualMeas.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

#include <string>

namespace {

constexpr uint32_t kPortLockWaitMs = 15000;
constexpr uint32_t kSettleMs = 100;
constexpr uint32_t kIdleDisconnectMs = 5000;

} // namespace

void RegisterRecordPlayerCommands(CFrameCommandHandlers& handlers, CRecordPlayerCommands& commands)
{
    CRecordPlayerCommands* c = &commands;
    handlers.Register(FrameCmd::kSendRecordToDevice, [c] { c->OnSendRecordToDevice(); });
}

void CRecordPlayerCommands::OnSendRecordToDevice()
{
    platform::CSingleLock running(&m_sendGuard);
    if (!running.Lock(0))
        return;
    platform::PumpFor(kSettleMs);
    const CWaitCursorScope waitCursor(m_frame.View());
    CDeviceConnection& connection = m_frame.Connection();
    CComPort* port = connection.GetOnlinePort();
    if (port == nullptr)
        return;
    shell::Mailbox().LastActivityTick.store(platform::TickCount());
    if (!port->IsOpen() || port->IsAborted())
        return;
    platform::CSingleLock lock(&port->PortLock());
    if (!connection.WaitForPortLock(*port, lock, false, kPortLockWaitMs))
        return;
    m_frame.Timers().KillTimer(IFrameTimers::kIdleDisconnect);

    CProgressLogDlg& progress = m_frame.Progress();
    progress.DestroyWindow();
    progress.Create();
    progress.SetLanguage(m_frame.Language());
    progress.ClearLog();
    std::string portName;
    port->GetPortName(portName);
    progress.SetOperation(kSendRecordOperation, portName);
    connection.ShowBusyStatus(CDeviceConnection::kBusyCommunicating);

    CMorvex3Doc& document = m_frame.Document();
    const double frequency = document.Recorder().SendToDevice(*port, &progress, kPlaybackSlot);
    const bool sent = frequency != 0;
    std::u16string source;
    // The view plays the record only when it is the frame's own: the pane the document keeps.
    const bool playback = sent && document.VirtualMeas() == &m_frame.VirtualMeasView() &&
                          document.Recorder().GetSourceText(source);
    if (playback)
        m_frame.VirtualMeasView().SetPlaybackRecord(source, kPlaybackSlot);

    if (m_frame.CommSettings().Settings().enableDisConTimeout != 0 && !m_frame.IsContUpdate()) {
        m_frame.Timers().SetTimer(IFrameTimers::kIdleDisconnect, kIdleDisconnectMs);
        shell::Mailbox().LastActivityTick.store(platform::TickCount());
    } else {
        m_frame.Timers().KillTimer(IFrameTimers::kIdleDisconnect);
    }
    connection.ShowReadyStatus();
    // A record that was not sent leaves the window with its reason for the user to read.
    if (!shell::Mailbox().DisconnectRequest.load()) {
        if (sent) {
            progress.DestroyWindow();
        } else {
            progress.EnableClose(true);
            progress.EnableStop(false);
        }
    }
    if (m_frame.IsConnected() && !shell::Mailbox().DisconnectRequest.load() && !port->CheckAlive(true, nullptr)) {
        shell::Mailbox().AbortReason.store(shell::kAbortNoAnswer);
        shell::Mailbox().DisconnectRequest.store(true);
    }
    // The view's signal came while this held the port, and the worker passes over a busy port:
    // it is given again now that the port is free, so that the playback slot is set up.
    lock.Unlock();
    if (playback)
        shell::CCommEvents::Current().Signal(EVT_VIRTUAL_MEAS);
}
