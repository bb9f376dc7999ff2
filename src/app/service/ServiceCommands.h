#pragma once
// The service commands: scripts, the terminal and the TCP/IP connection tester on the port without
// the settings model; releasing the latches, the external IO search and reading the menu again on
// the connected relay; the device search; and Device diagnostics.

#include "app/frame/PortLockWait.h"
#include "app/service/DeviceDiagnostics.h"
#include "platform/Semaphore.h"

#include <QString>

class CComPort;
class CFrameCommandHandlers;
class CMainFrame;
class CMorvex3Doc;
class CProgressLogDlg;

class CServiceCommands {
public:
    static constexpr int kScriptOperation = 6;

    explicit CServiceCommands(CMainFrame& frame);

    void OnRunScript();
    // Runs a script file on the connected device or on a port opened for it; true when the script
    // ran to its end.
    bool RunScriptFile(const QString& path);
    void OnTerminal();
    void OnTcpTester();
    void OnReleaseLatches();
    void OnDetectExternalIo();
    void OnRefreshMenu();
    void OnSearchDevices();
    void OnDeviceDiagnostics();
    // The diagnostics' waits; the relay's own by default.
    void SetDiagnosticsTiming(const CDeviceDiagnostics::Timing& timing) { m_diagnosticsTiming = timing; }

private:
    bool RunScriptOnPort(CComPort& port, const QString& path, bool keepWindowOnSuccess);
    // The frame's pumping wait for the port lock, as the commands take it.
    PortLockWait PumpingPortLockWait();
    // The port of the connection, none offline.
    CComPort* ConnectedPort() const;

    CMainFrame& m_frame;
    // The frame's document and progress window, which live as long as it.
    CMorvex3Doc& m_document;
    CProgressLogDlg& m_progress;
    CDeviceDiagnostics::Timing m_diagnosticsTiming;
    platform::CSemaphore m_diagnosticsGuard{1, 1};
};

void RegisterServiceCommands(CFrameCommandHandlers& handlers, CServiceCommands& commands);
