#pragma once
// The connection to the one device: the port chosen, opened and checked, the device identified
// and its model read or checked (DeviceConnection.cpp, the menu in DeviceConnectionMenu.cpp); the
// worker thread started and stopped (DeviceConnectionWorker.cpp); the user's commands taking the
// port from the worker (DeviceConnectionPortLock.cpp); and the status bar's texts while it works
// (DeviceConnectionStatus.cpp). The frame owns it and keeps the state the commands consult
// (connected, busy, disconnecting, the language).

#include "platform/Semaphore.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class CCommThread;
class CComPort;
class CDevice;
class CMainFrame;
class CMorvex3Doc;
class CParamGroup;
class CProgressLogDlg;
class CSettingsWrite;
class IFrameView;
namespace platform {
class CSingleLock;
}

class CDeviceConnection {
public:
    // Progress operations: reading the settings, refreshing, opening the port.
    static constexpr int kReadOperation = 2;
    static constexpr int kRefreshOperation = 8;
    static constexpr int kOpenPortOperation = 19;
    static constexpr int kNoResumeEvent = -1;
    // How long the user-interface thread waits for the worker to end (pumping all along) before
    // it tells the user.
    static constexpr uint32_t kThreadStopWaitMs = 10000;
    static constexpr int kWriteLevelUnlocked = 1003;
    static constexpr int kWriteLevelLocked = 1000;
    // The status texts' kinds (ShowBusyStatus); any other kind is "Communicating with the device...".
    static constexpr int kBusyCommunicating = 0;
    static constexpr int kBusyWriting = 2;
    static constexpr int kBusyReading = 3;
    static constexpr int kBusyDisconnecting = 4;
    static constexpr int kStatusReady = -1;

    explicit CDeviceConnection(CMainFrame& frame);
    // The worker uses the frame and the document: it is stopped before either goes.
    ~CDeviceConnection();
    CDeviceConnection(const CDeviceConnection&) = delete;
    CDeviceConnection& operator=(const CDeviceConnection&) = delete;

    const QString& PortName() const { return m_portName; }
    void SetIec103Option(bool on) { m_iec103Option = on; }
    void SetPortFromCommandLine(bool on) { m_portFromCommandLine = on; }
    // The command line fixed the bit rate: a restart is not followed by a bit-rate search.
    bool IsPortFromCommandLine() const { return m_portFromCommandLine; }
    // The command line's port, bit rate and network address go into the communication settings.
    void ApplyCommandLinePortOptions();

    CComPort* SelectActivePort(const QString& name);
    bool OpenPortAndCheckDevice(bool skipChecks, bool rawMode, bool skipLogin);
    bool ConnectDevice(bool quick, bool forSaving);
    void DisconnectDevice();
    // Connect Device: busy while it connects; the current group is read again soon after.
    void ConnectForUser();
    // An empty document is read from the device (no dialogs, configurator level), saved to `path`
    // and the link closed. True when it tried.
    bool ReadDeviceToFile(const std::u16string& path);
    bool ReadMenuAndFillGroupList(CDevice& device, CComPort& port, CProgressLogDlg* progress, bool lazy, bool reload);
    bool AskRetryAfterReadError(CComPort& port);
    void ClearDeviceOnline();
    // The device's menu read again over the model (the command, and the tick after a write that
    // changed it); 1 when it was, 0 when the port was taken or the read failed (also when the
    // progress window is open).
    int RefreshMenuFromDevice();
    bool CanConnect() const;
    bool CanDisconnect() const;
    bool CanQuickConnect() const;
    bool CanReadAllSettings() const;

    void StartCommThread();
    void StopCommThread(bool wait);
    bool IsCommThreadRunning() const;
    static void ResetPollEvents();
    static uint32_t GetPollHoldOff(CMorvex3Doc& document, const CParamGroup& group);
    void RefreshGroupFromDevice(CParamGroup& group, CMorvex3Doc& document, CComPort& port, CProgressLogDlg* progress,
                                bool skipChanged);
    // The settings written on the worker, with their change log.
    CSettingsWrite& SettingsWrite() { return *m_settingsWrite; }

    bool WaitForPortLock(CComPort& port, platform::CSingleLock& lock, bool disconnectOnFailure, uint32_t timeoutMs);
    CComPort* GetOnlinePort();
    CComPort* OpenPortForService(bool& openedHere, int mode);

    // The status bar: busy with a text or one of the kinds above, ready again.
    void ShowBusyStatus(const std::string& text);
    void ShowBusyStatus(int kind);
    void ShowReadyStatus();
    std::string StatusText(int kind) const;
    // The second busy flag: an operation shows "busy" in the status bar until it shows "Ready".
    bool IsInOperation() const { return m_inOperation; }

private:
    IFrameView& View();
    void ChooseNewestSerialPort();
    bool ConnectNewDevice(CComPort& port, bool quick, bool forSaving, platform::CSingleLock& lock);
    bool ReadGroups(CComPort& port, bool quick);
    bool ReconnectDocument(CComPort& port, platform::CSingleLock& lock);
    // The login of a connect; a failure the user did not ask for keeps the window open for its log.
    bool LoginForConnect(CComPort& port);
    bool FailConnect();
    void ApplyWriteLevelCap(int cap);
    void SetDeviceLanguageFromDocument(CComPort& port);
    bool OpenPortWithRetries(CComPort& port);
    bool CheckConnection(CComPort& port, platform::CSingleLock& lock);
    void TakePortSettings(CComPort& port);
    bool WaitForThreadEnd(uint32_t ms);

    CMainFrame& m_frame;
    CMorvex3Doc& m_document;
    CProgressLogDlg& m_progress;
    std::unique_ptr<CCommThread> m_thread;
    std::unique_ptr<CSettingsWrite> m_settingsWrite;
    platform::CSemaphore m_connectGuard;
    platform::CSemaphore m_disconnectGuard;
    platform::CSemaphore m_stopGuard;
    QString m_portName;
    bool m_iec103Option = false;
    bool m_portFromCommandLine = false;
    bool m_inOperation = false;
};
