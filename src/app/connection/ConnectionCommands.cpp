/*
 * Binds the frame's connection commands to their handlers and carries them out, mostly by passing
 * them on to the frame's connection object. Reading all settings is the longer path: it closes the
 * document, connects as the user would and then gives the new reading the old file path. Switching
 * continuous updating changes the frame's flag first and restarts the session timers after it,
 * because the timers are chosen from that flag.
 */
#include "app/connection/ConnectionCommands.h"

#include "app/connection/ConnectionTicks.h"
#include "app/connection/DeviceConnection.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "model/BasicMeanList.h"
#include "model/Device.h"

// The handlers keep a plain pointer to `commands`, so that object must live as long as they can be
// run. The menu and the tool command for the communication settings end in the same method.
void RegisterConnectionCommands(CFrameCommandHandlers& handlers, CConnectionCommands& commands)
{
    using namespace FrameCmd;
    CConnectionCommands* c = &commands;
    handlers.Register(kConnect, [c] { c->OnConnectDevice(); });
    handlers.Register(kQuickConnect, [c] { c->OnQuickConnect(); });
    handlers.Register(kDisconnect, [c] { c->OnDisconnectDevice(); });
    handlers.Register(kEnableContUpdate, [c] { c->EnableContUpdate(); });
    handlers.Register(kDisableContUpdate, [c] { c->DisableContUpdate(); });
    handlers.Register(kReadAllSettings, [c] { c->OnReadAllSettings(); });
    handlers.Register(kCommSettings, [c] { c->OnCommSettings(); });
    handlers.Register(kCommSettingsTool, [c] { c->OnCommSettings(); });
}

void CConnectionCommands::OnConnectDevice()
{
    m_frame.Connection().ConnectForUser();
}

void CConnectionCommands::OnQuickConnect()
{
    m_frame.Connection().ConnectDevice(true, false);
}

void CConnectionCommands::OnDisconnectDevice()
{
    m_frame.Connection().DisconnectDevice();
}

void CConnectionCommands::OnReadAllSettings()
{
    CMorvex3Doc& document = m_frame.Document();
    QString boundPath;
    if (!document.IsEmpty()) {
        // The path is taken before the document is closed, since closing gives it up.
        if (document.HasFileName())
            boundPath = document.GetPathName();
        m_frame.CloseDocument();
    }
    if (document.IsEmpty()) {
        OnConnectDevice();
        // Still empty means that the connect brought no model; the old path is then not put on an
        // empty document.
        if (document.IsEmpty())
            return;
    }
    // The new reading belongs to the file the old one came from, but is not in it yet.
    if (!boundPath.isEmpty()) {
        document.SetPathName(boundPath);
        document.SetSavedAndUntitled(false);
    }
}

void CConnectionCommands::OnCommSettings()
{
    m_frame.View().RunCommSettings(m_frame.CommSettings());
}

void CConnectionCommands::SetContUpdate(bool on)
{
    m_frame.SetContUpdate(on);
    // Without a connection only the flag changes, and it takes effect when the timers are next
    // started.
    if (m_frame.IsConnected())
        m_frame.Ticks().StartSessionTimers();
}

void CConnectionCommands::EnableContUpdate()
{
    SetContUpdate(true);
}

void CConnectionCommands::DisableContUpdate()
{
    SetContUpdate(false);
    CBasicMeanList& list = m_frame.Document().Device().GetBasicMeanList();
    // Measured values are no longer updated from here on, so they are dropped and the view
    // repainted; otherwise the last ones would stay on screen as if current.
    if (m_frame.DocumentHasModel() && list.HasData()) {
        list.Reset();
        m_frame.View().RepaintParamView();
    }
}
