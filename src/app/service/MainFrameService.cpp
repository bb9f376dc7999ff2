// CMainFrame: the service commands that work on the port without the settings model — running a
// script file, the terminal window and the TCP/IP connection tester.

#include "app/frame/MainFrame.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/service/ScriptFileDialog.h"
#include "comm/ComPort.h"
#include "comm/CommSettings.h"
#include "comm/ScriptRunner.h"
#include "model/Device.h"
#include "platform/Profile.h"
#include "platform/SingleLock.h"

namespace {

constexpr uint32_t kScriptLockWaitMs = 15000;
// A script the program was started with does not wait for a busy port.
constexpr uint32_t kScriptFileLockTryMs = 10;
constexpr uint32_t kTerminalLockWaitMs = 5000;
constexpr const char* kTerminalStatus = "Terminal";

} // namespace

// The caller must hold the port lock, as the language is read from the device before the script
// runs. A script that cannot be loaded returns false before the progress window is touched.
bool CMainFrame::RunScriptOnPort(CComPort& port, const QString& path, bool keepWindowOnSuccess)
{
    CScriptRunner runner;
    if (!runner.LoadScript(path))
        return false;
    // A window left open by an earlier run is replaced by a new one.
    if (m_progress.IsCreated())
        m_progress.DestroyWindow();
    m_progress.Create();
    m_progress.SetLanguage(m_document.Device().ReadLanguage(&port, &m_progress));
    m_progress.EnableStop(true);
    m_progress.ClearLog();
    std::string name;
    port.GetPortName(name);
    m_progress.SetOperation(kScriptOperation, name);
    const bool ran = runner.RunScript(port, &m_progress);
    // Only a successful run closes the window by itself. After a failure it stays open with its
    // log, whatever keepWindowOnSuccess says, and can then be closed by the user.
    if (ran && !keepWindowOnSuccess) {
        m_progress.DestroyWindow();
        return true;
    }
    m_progress.EnableStop(false);
    m_progress.EnableClose(true);
    return ran;
}

void CMainFrame::OnRunScript()
{
    bool openedHere = false;
    CComPort* port = OpenPortForService(openedHere, 0);
    if (port == nullptr)
        return;
    std::optional<QString> path;
    if (m_chooser != nullptr) {
        // The profile remembers the script path; without an application object the current profile
        // serves.
        platform::CProfile* profile = m_app != nullptr ? m_app->Profile() : platform::CProfile::Current();
        path = CScriptFileDialog::Choose(*m_chooser, CScriptFileDialog::kOpen, m_document.GetPathName(),
                                         m_document.Device(), profile);
    }
    // A missing chooser ends here too, like a cancelled dialog. The port lock is not yet taken, so
    // only a port opened here has to be given back.
    if (!path) {
        if (openedHere)
            DisconnectDevice();
        return;
    }
    {
        platform::CSingleLock lock(&port->PortLock());
        if (!WaitForPortLock(*port, lock, openedHere, kScriptLockWaitMs))
            return;
        RunScriptOnPort(*port, *path, true);
    }
    if (openedHere)
        DisconnectDevice();
}

// True only when the script was loaded and ran successfully; a port that cannot be opened or
// locked also gives false.
bool CMainFrame::RunScriptFile(const QString& path)
{
    bool openedHere = false;
    CComPort* port = OpenPortForService(openedHere, 0);
    if (port == nullptr)
        return false;
    bool ran = false;
    {
        platform::CSingleLock lock(&port->PortLock());
        if (!WaitForPortLock(*port, lock, openedHere, kScriptFileLockTryMs))
            return false;
        ran = RunScriptOnPort(*port, path, false);
    }
    if (openedHere)
        DisconnectDevice();
    return ran;
}

void CMainFrame::OnTerminal()
{
    // Set when an existing connection is kept: its session timers must then rest while the
    // terminal uses the port.
    bool restoreTimers = false;
    if (m_connected) {
        CComPort* active = m_document.ActivePort();
        // The relay's terminal is a connection of its own.
        if (active != nullptr && active->GetPortType() == kPortTypeNetwork)
            DisconnectDevice();
        else
            restoreTimers = true;
    }
    bool openedHere = false;
    bool checked = true;
    // Tested again because a network connection may just have been closed above.
    if (!m_connected) {
        openedHere = OpenPortAndCheckDevice(false, false, false);
        if (!openedHere) {
            // The second attempt uses other options, and a port opened this way is passed to the
            // terminal as not checked.
            openedHere = OpenPortAndCheckDevice(true, false, true);
            checked = false;
        }
        m_progress.DestroyWindow();
        if (!openedHere)
            return;
    }
    CComPort* port = m_document.ActivePort();
    if (port == nullptr)
        return;
    {
        platform::CSingleLock lock(&port->PortLock());
        if (WaitForPortLock(*port, lock, false, kTerminalLockWaitMs)) {
            // The timers are stopped only once the lock is held, so a failed wait leaves the
            // session as it was.
            if (restoreTimers)
                KillSessionTimers();
            View().SetStatusText(kTerminalStatus);
            View().RunTerminal(*port, checked);
            // Released before the timers restart, so that their work does not meet a port still
            // locked by the terminal.
            lock.Unlock();
            if (restoreTimers)
                StartSessionTimers();
        }
    }
    if (openedHere)
        DisconnectDevice();
}

// Takes no port lock and opens no connection here; the tester gets just the message, silence and
// response timeouts, in that order.
void CMainFrame::OnTcpTester()
{
    CCommSettings& settings = *m_commSettings;
    View().RunTcpTester(settings.GetMessageTimeout(), settings.GetSilenceTimeout(), settings.GetResponseTimeout());
}
