/*
 * Carries out the service commands, either on the relay's port or by handing them to the frame's
 * view. The commands that get a port themselves wait a limited time for its lock, work, release
 * the lock and then disconnect, but only when they opened the connection themselves. They share
 * the frame's document and its one progress window, so a script run replaces a window left from an
 * earlier command. RegisterServiceCommands ties the command ids to the handlers, while
 * RunScriptFile is not registered there and reports its result to its caller.
 */
#include "app/service/ServiceCommands.h"

#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/connection/DeviceConnection.h"
#include "app/connection/ConnectionTicks.h"
#include "app/frame/MainFrame.h"
#include "app/service/ExternalIoDetection.h"
#include "app/service/LatchRelease.h"
#include "app/service/ScriptFileDialog.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "comm/DeviceSearch.h"
#include "comm/ScriptRunner.h"
#include "model/Device.h"
#include "platform/Profile.h"
#include "platform/SingleLock.h"

namespace {

// The lock waits are in milliseconds: 15000 gives another user of the port 15 seconds to finish
// before the command gives up.
constexpr uint32_t kScriptLockWaitMs = 15000;
// A script the program was started with does not wait for a busy port.
constexpr uint32_t kScriptFileLockTryMs = 10;
constexpr uint32_t kTerminalLockWaitMs = 5000;
constexpr const char* kTerminalStatus = "Terminal";
constexpr uint32_t kCommandPortLockWaitMs = 15000;
constexpr uint32_t kDiagnosticsLockWaitMs = 15000;

} // namespace

CServiceCommands::CServiceCommands(CMainFrame& frame)
    : m_frame(frame), m_document(frame.Document()), m_progress(frame.Progress())
{
}

void RegisterServiceCommands(CFrameCommandHandlers& handlers, CServiceCommands& commands)
{
    using namespace FrameCmd;
    // The handlers keep this plain pointer, so the commands object must live as long as the
    // handlers can be called.
    CServiceCommands* c = &commands;
    handlers.Register(kDiagnostics, [c] { c->OnDeviceDiagnostics(); });
    handlers.Register(kRunScript, [c] { c->OnRunScript(); });
    handlers.Register(kTerminal, [c] { c->OnTerminal(); });
    handlers.Register(kTcpTester, [c] { c->OnTcpTester(); });
    handlers.Register(kSearchDevices, [c] { c->OnSearchDevices(); });
    handlers.Register(kDetectExternalIo, [c] { c->OnDetectExternalIo(); });
    handlers.Register(kReleaseLatches, [c] { c->OnReleaseLatches(); });
    handlers.Register(kRefreshMenu, [c] { c->OnRefreshMenu(); });
}

// The caller must hold the port's lock. The script is loaded first, so a file that cannot be
// loaded returns false before the progress window or the port is touched.
bool CServiceCommands::RunScriptOnPort(CComPort& port, const QString& path, bool keepWindowOnSuccess)
{
    CScriptRunner runner;
    if (!runner.LoadScript(path))
        return false;
    // A window from an earlier command is destroyed and created anew, so the run does not start
    // with that window's state.
    if (m_progress.IsCreated())
        m_progress.DestroyWindow();
    m_progress.Create();
    // The language is read over the port, which is why the window has to exist and the lock has to
    // be held before this line.
    m_progress.SetLanguage(m_document.Device().ReadLanguage(&port, &m_progress));
    m_progress.EnableStop(true);
    m_progress.ClearLog();
    std::string name;
    port.GetPortName(name);
    m_progress.SetOperation(kScriptOperation, name);
    const bool ran = runner.RunScript(port, &m_progress);
    // Only a successful run with keepWindowOnSuccess false removes the window. Otherwise it stays
    // with its log, and the buttons change over: there is nothing left to stop, and the user may
    // close it.
    if (ran && !keepWindowOnSuccess) {
        m_progress.DestroyWindow();
        return true;
    }
    m_progress.EnableStop(false);
    m_progress.EnableClose(true);
    return ran;
}

void CServiceCommands::OnRunScript()
{
    // OpenPortForService sets this when it had to open the port. It decides below whether the
    // command disconnects, so a connection the user already had is left alone.
    bool openedHere = false;
    CComPort* port = m_frame.Connection().OpenPortForService(openedHere, 0);
    if (port == nullptr)
        return;
    std::optional<QString> path;
    if (m_frame.FileChooser() != nullptr) {
        CMorvex3App* app = m_frame.App();
        platform::CProfile* profile = app != nullptr ? app->Profile() : platform::CProfile::Current();
        path = CScriptFileDialog::Choose(*m_frame.FileChooser(), CScriptFileDialog::kOpen, m_document.GetPathName(),
                                         m_document.Device(), profile);
    }
    // Reached when the dialog was cancelled and also when the frame has no file chooser. The port
    // was opened before the question, so it has to be given back here.
    if (!path) {
        if (openedHere)
            m_frame.Connection().DisconnectDevice();
        return;
    }
    {
        // The inner block ends the lock's life before DisconnectDevice runs. The wait is told
        // through openedHere whether this command opened the port.
        platform::CSingleLock lock(&port->PortLock());
        if (!m_frame.Connection().WaitForPortLock(*port, lock, openedHere, kScriptLockWaitMs))
            return;
        RunScriptOnPort(*port, *path, true);
    }
    if (openedHere)
        m_frame.Connection().DisconnectDevice();
}

// Differs from OnRunScript in three ways: the path is given, a busy port is tried for 10 ms
// instead of 15 s, and the progress window closes by itself after success but stays after a failed
// run.
bool CServiceCommands::RunScriptFile(const QString& path)
{
    bool openedHere = false;
    CComPort* port = m_frame.Connection().OpenPortForService(openedHere, 0);
    if (port == nullptr)
        return false;
    bool ran = false;
    {
        platform::CSingleLock lock(&port->PortLock());
        if (!m_frame.Connection().WaitForPortLock(*port, lock, openedHere, kScriptFileLockTryMs))
            return false;
        ran = RunScriptOnPort(*port, path, false);
    }
    if (openedHere)
        m_frame.Connection().DisconnectDevice();
    return ran;
}

void CServiceCommands::OnTerminal()
{
    // Set only when an existing connection is kept for the terminal; its session timers must then
    // be stopped during the session and started again afterwards.
    bool restoreTimers = false;
    if (m_frame.IsConnected()) {
        CComPort* active = m_document.ActivePort();
        // The relay's terminal is a connection of its own.
        if (active != nullptr && active->GetPortType() == kPortTypeNetwork)
            m_frame.Connection().DisconnectDevice();
        else
            restoreTimers = true;
    }
    bool openedHere = false;
    bool checked = true;
    if (!m_frame.IsConnected()) {
        openedHere = m_frame.Connection().OpenPortAndCheckDevice(false, false, false);
        if (!openedHere) {
            // The second attempt, made with other arguments after the first one failed. The
            // terminal learns through `checked` which of the two gave the connection.
            openedHere = m_frame.Connection().OpenPortAndCheckDevice(true, false, true);
            checked = false;
        }
        // The window goes before the result is tested, so it disappears after a failed attempt
        // too.
        m_progress.DestroyWindow();
        if (!openedHere)
            return;
    }
    CComPort* port = m_document.ActivePort();
    if (port == nullptr)
        return;
    {
        platform::CSingleLock lock(&port->PortLock());
        if (m_frame.Connection().WaitForPortLock(*port, lock, false, kTerminalLockWaitMs)) {
            // The timers are stopped only once the lock is held, so a wait that fails leaves them
            // running. They start again after the unlock, when the port is free for them.
            if (restoreTimers)
                m_frame.Ticks().KillSessionTimers();
            m_frame.View().SetStatusText(kTerminalStatus);
            m_frame.View().RunTerminal(*port, checked);
            lock.Unlock();
            if (restoreTimers)
                m_frame.Ticks().StartSessionTimers();
        }
    }
    if (openedHere)
        m_frame.Connection().DisconnectDevice();
}

void CServiceCommands::OnTcpTester()
{
    CCommSettings& settings = m_frame.CommSettings();
    m_frame.View().RunTcpTester(settings.GetMessageTimeout(), settings.GetSilenceTimeout(),
                                settings.GetResponseTimeout());
}

// The returned function captures `this` and must not outlive the commands object. It passes false
// for "opened here" because its users work on a connection that already exists.
PortLockWait CServiceCommands::PumpingPortLockWait()
{
    return [this](CComPort& port, platform::CSingleLock& lock) {
        return m_frame.Connection().WaitForPortLock(port, lock, false, kCommandPortLockWaitMs);
    };
}

// Asks the frame first, so a port the document may still name while offline is not handed out.
CComPort* CServiceCommands::ConnectedPort() const
{
    return m_frame.IsConnected() ? m_document.ActivePort() : nullptr;
}

void CServiceCommands::OnReleaseLatches()
{
    // The command is only offered online, so the port is there without connecting first.
    CLatchRelease::ReleaseAllLatches(ConnectedPort(), m_frame.DocumentHasModel(), &m_progress, PumpingPortLockWait());
}

void CServiceCommands::OnDetectExternalIo()
{
    CComPort* port = ConnectedPort();
    if (port == nullptr)
        return;
    CExternalIoDetection detection(*port, m_progress, m_frame.Language());
    detection.Run(PumpingPortLockWait());
}

void CServiceCommands::OnRefreshMenu()
{
    m_frame.Connection().RefreshMenuFromDevice();
}

void CServiceCommands::OnSearchDevices()
{
    // The search exists only for the length of this call. It works on the frame's settings and the
    // document's two ports by pointer, not on ports of its own.
    CDeviceSearch search;
    search.SetSettings(&m_frame.CommSettings());
    search.SetPorts(&m_document.TcpPort(), &m_document.SerialPort());
    m_frame.View().RunSelectDevice(search);
}

void CServiceCommands::OnDeviceDiagnostics()
{
    // The semaphore has a single place and Lock(0) does not wait, so starting the command again
    // while diagnostics run returns at once. The place is held until the function ends, through
    // the disconnect.
    platform::CSingleLock running(&m_diagnosticsGuard);
    if (!running.Lock(0))
        return;
    bool openedHere = false;
    CComPort* port = m_frame.Connection().OpenPortForService(openedHere, 0);
    if (port == nullptr)
        return;
    {
        platform::CSingleLock lock(&port->PortLock());
        if (!m_frame.Connection().WaitForPortLock(*port, lock, openedHere, kDiagnosticsLockWaitMs))
            return;
        // Done before the question, so the flags are reset even when the user declines the reboot.
        port->ResetErrorFlags();
        if (!CDeviceDiagnostics::ConfirmReboot()) {
            // This return lies inside the lock's block, so the lock is released by hand to keep
            // the order of the normal path: unlock first, then disconnect.
            lock.Unlock();
            if (openedHere)
                m_frame.Connection().DisconnectDevice();
            return;
        }
        CDeviceDiagnostics diagnostics(*port, m_progress, m_document.Device(), m_diagnosticsTiming);
        diagnostics.Run();
        m_frame.Connection().ShowReadyStatus();
    }
    if (openedHere)
        m_frame.Connection().DisconnectDevice();
}
