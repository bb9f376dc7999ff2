#include "app/records/RecordPlayerCommands.h"

#include "app/connection/DeviceConnection.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/records/RecordPortSession.h"
#include "comm/ComPort.h"
#include "records/Recorder.h"
#include "records/VirtualMeas.h"
#include "shell/ComThreadMailbox.h"
#include "shell/CommEvents.h"

#include <string>

void RegisterRecordPlayerCommands(CFrameCommandHandlers& handlers, CRecordPlayerCommands& commands)
{
    CRecordPlayerCommands* c = &commands;
    handlers.Register(FrameCmd::kSendRecordToDevice, [c] { c->OnSendRecordToDevice(); });
}

void CRecordPlayerCommands::OnSendRecordToDevice()
{
    CRecordPortSession session(m_frame, m_sendGuard);
    CComPort* port = session.Port();
    if (port == nullptr)
        return;
    CDeviceConnection& connection = m_frame.Connection();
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

    session.Finish();
    // A record that was not sent leaves the window with its reason for the user to read.
    if (!shell::Mailbox().DisconnectRequest.load()) {
        if (sent) {
            progress.DestroyWindow();
        } else {
            progress.EnableClose(true);
            progress.EnableStop(false);
        }
    }
    session.CheckStillAnswers();
    // The view's signal came while this held the port, and the worker passes over a busy port:
    // it is given again now that the port is free, so that the playback slot is set up.
    session.ReleasePort();
    if (playback)
        shell::CCommEvents::Current().Signal(EVT_VIRTUAL_MEAS);
}
