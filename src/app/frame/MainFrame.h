#pragma once
// The main frame's logic, headless: the state flags every command consults, the connection to the
// one device, the worker thread, the timers, and the command table's handlers, which the features'
// command classes register (app/application/FrameFeatures). The window
// (app/frame/ui/MainFrameWindow) shows it and binds its commands; it reaches its window only through
// IFrameView. Its concerns live in files of their own (MainFrameConnect.cpp, MainFrameCommands.cpp,
// MainFrameTicks.cpp, ...).

#include "app/frame/FrameTimers.h"
#include "app/frame/FrameView.h"
#include "common/ProgressLogDlg.h"
#include "platform/Semaphore.h"

// --- Frame window, commands, group list and caption ----------------------------------------------
#include "app/view/CaptionViewCore.h"
#include "app/frame/FrameCommands.h"
#include "app/view/GroupViewCore.h"
#include "records/RecorderOptions.h"
#include "shell/FrameServices.h"

#include <QString>

#include <cstdint>
#include <vector>

class CMorvex3App;
class CParamGroup;
class CPluginDriver;
class IAppServices;
class IPluginServices;
class IVirtualMeasPane;
struct ProgramOptions;
// --- end of the frame window's block -------------------------------------------------------------

#include <memory>
#include <string>

class CSettingsWrite;
class CCommSettings;
class CCommThread;
class CComPort;
class CDevice;
class CMorvex3Doc;
class CFramePortList;
class CParamGroup;
namespace platform {
class CSingleLock;
}
class IGroupPrinterWindow;

// --- File, help, export and script commands -------------------------------------------------------
class IFileChooser;
class IShellLauncher;
// --- end of the file and help commands' block -----------------------------------------------------

class CMainFrame : public shell::IFrameServices {
public:
    // View modes.
    static constexpr int kViewParameters = 0;
    static constexpr int kViewRecord = 1;

    explicit CMainFrame(CMorvex3Doc& document);
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    CMorvex3Doc& Document() { return m_document; }

    // The window; the silent one until a window attaches itself.
    IFrameView& View() { return *m_view; }
    void SetView(IFrameView* view) { m_view = view != nullptr ? view : &m_noView; }

    bool IsConnected() const override { return m_connected; }
    bool IsBusy() const override { return m_busy; }
    bool IsDisconnecting() const { return m_disconnecting; }
    int ViewMode() const { return m_viewMode; }
    // 1 Finnish, anything else English.
    int Language() const { return m_language; }

    // --- Frame window, commands, group list and caption (MainFrameCommands.cpp) ------------------
    // The group list's help topic (F1 there).
    static constexpr int kGroupListHelpContext = 104;
    // A plugin's menu entry carries this in its high 16 bits.
    static constexpr uint32_t kPluginCommandTag = 0xF1E2;

    // What the frame reaches besides its document; all stay owned by the caller, any may be none.
    // The application also answers for the serial ports present (the port table).
    void SetApplication(CMorvex3App* app);
    void SetAppServices(IAppServices* services) { m_services = services; }
    void SetPluginDriver(CPluginDriver* driver) { m_plugins = driver; }
    void SetPluginServices(IPluginServices* services) { m_pluginServices = services; }
    CMorvex3App* App() const { return m_app; }
    IAppServices* AppServices() const { return m_services; }
    // The options the folder view follows; the profile's (read on each use) while none is set.
    void SetProgramOptions(const ProgramOptions* options) { m_options = options; }

    // The window is being created: the locked and production switches, whether the options file
    // is there, the continuous-updating setting and the record display options are read.
    void OnCreate();
    // The frame is made with the first document, once the program has chosen its profile: the
    // communication settings are read from it and the command line's port options applied.
    void OnCreateClient();
    // The window goes: the record display options and the communication settings are saved.
    void DestroyWindow();
    CRecorderOptions& RecorderOptions() { return m_recorderOptions; }
    // Read again each time the window shows.
    void LoadRecorderOptions() { m_recorderOptions.Load(); }

    bool IsLocked() const { return m_locked; }
    bool IsProductionMode() const { return m_production; }
    bool OptionsFileExists() const { return m_optionsFile; }
    bool IsContUpdate() const { return m_contUpdate; }
    // Continuous updating on or off; a connection's timers follow at once.
    void SetContUpdate(bool on);
    bool HasUnsavedRecord() const { return m_unsavedRecord; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }
    // Both of the group list's flags: it shows the groups of a device.
    bool IsGroupListFilled() const { return m_groupListFilled; }
    void SetGroupListFilled(bool filled) { m_groupListFilled = filled; }

    // The headless halves of the group list and the caption pane.
    CGroupViewCore& GroupList() { return m_groupList; }
    CCaptionViewCore& Caption() { return m_caption; }
    // The folder buttons on or off, shown at once.
    void EnableFolderButtons(bool enable);

    // The document holds a device model.
    bool DocumentHasModel() const;
    // The document's current group: none for no document, an empty one, or an index outside
    // 1 .. the group count - 1.
    static CParamGroup* GetCurrentGroup(CMorvex3Doc* document);
    CParamGroup* GetCurrentGroup() { return GetCurrentGroup(&m_document); }
    // 0 while the folder view is off; else `mask` AND (1 connected or busy, 2 the groups carry
    // folders).
    int FolderViewFlags(int mask) const;

    // The view modes (Groups and Parameters, Disturbance Record).
    void ShowParameterView() override;
    void ShowRecordView() override;

    // The window's title for a document name: the name, " - " and the program's text.
    QString FrameTitle(const QString& documentName) const;

    // The command table against the frame's state now.
    FrameCommandState CommandState() const;
    bool IsCommandEnabled(uint32_t id) const;
    // The check mark, false for a command without one.
    bool IsCommandChecked(uint32_t id) const;
    // Runs a command of the table, a recent file or a plugin's entry; false when nothing took it
    // (unknown, disabled or not built yet).
    bool OnCommand(uint32_t id);
    // The handlers the features registered for the table's commands.
    CFrameCommandHandlers& Commands() { return m_handlers; }

    // The frame's part of closing a file: the group list emptied, back to folder 1, the folder
    // buttons off and their rows forgotten.
    void OnFileClose();
    // The recent file at that place of the list (0 the newest).
    void OnOpenRecentFile(int index);

    // shell::IFrameServices
    void UpdateMainWindow() override;
    CDevice* ActiveDevice() override;
    void SelectGroupFolder(int folder) override;
    // --- end of the frame window's block ---------------------------------------------------------
    // --- Connecting, the worker thread and the port lock (MainFrameConnect.cpp, MainFrameWorker.cpp,
    // MainFramePortLock.cpp, MainFrameTicks.cpp) -------------------------------------------------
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

    ~CMainFrame();

    // The frame's timers; the silent ones until the window gives its own.
    IFrameTimers& Timers() { return *m_timers; }
    void SetTimers(IFrameTimers* timers) { m_timers = timers != nullptr ? timers : &m_noTimers; }
    CCommSettings& CommSettings() { return *m_commSettings; }
    CProgressLogDlg& Progress() { return m_progress; }
    const CProgressLogDlg& Progress() const { return m_progress; }
    const QString& PortName() const { return m_portName; }
    void SetLocked(bool on) { m_locked = on; }
    void SetIec103Option(bool on) { m_iec103Option = on; }
    void SetPortFromCommandLine(bool on) { m_portFromCommandLine = on; }
    // The command line fixed the bit rate: a restart is not followed by a bit-rate search.
    bool IsPortFromCommandLine() const { return m_portFromCommandLine; }
    // The second busy flag: an operation shows "busy" in the status bar until it shows "Ready".
    bool IsInOperation() const { return m_inOperation; }

    CComPort* SelectActivePort(const QString& name);
    bool OpenPortAndCheckDevice(bool skipChecks, bool rawMode, bool skipLogin);
    bool ConnectDevice(bool quick, bool forSaving);
    void DisconnectDevice() override;
    // Connect Device: busy while it connects; the current group is read again soon after.
    void ConnectForUser();
    // shell::IFrameServices: an empty document is read from the device (no dialogs, configurator
    // level), saved to `path` and the link closed. True when it tried.
    bool ReadDeviceToFile(const std::u16string& path) override;
    bool ReadMenuAndFillGroupList(CDevice& device, CComPort& port, CProgressLogDlg* progress, bool lazy, bool reload);
    bool AskRetryAfterReadError(CComPort& port);
    void ClearDeviceOnline();
    // --- The virtual measurement pane's hooks (MainFrameVirtualMeas.cpp) ---------------------------
    // The pane of the parameter row's third column; none until one is installed (owned by the caller).
    void SetVirtualMeasPane(IVirtualMeasPane* pane) { m_virtualMeas = pane; }
    // The pane when the document's device has its player and the access level is the
    // configurator's or above; none otherwise.
    IVirtualMeasPane* GetVirtualMeasPane(const CMorvex3Doc* document) const;
    // The document keeps the pane above; one there is handed the worker's event and the progress
    // window and fits its width.
    void HookVirtualMeas(CMorvex3Doc& document);
    // A running virtual measurement stopped (before a boot), then hooked again.
    void StopVirtualMeas(CComPort* port, CProgressLogDlg* progress);
    bool CanConnect() const { return !m_busy && !m_connected; }
    bool CanDisconnect() const { return m_connected && !m_disconnecting; }
    bool CanQuickConnect() const;
    bool CanReadAllSettings() const { return !m_busy; }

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
    void ShowBusyStatus(const std::string& text);
    void ShowReadyStatus();

    void SetViewRefreshTimer();
    void StartSessionTimers();
    void KillSessionTimers();
    // --- Connection timers and the status bar (MainFrameTicks.cpp) -------------------------------
    // The status texts' kinds (ShowBusyStatus); any other kind is "Communicating with the device...".
    static constexpr int kBusyCommunicating = 0;
    static constexpr int kBusyWriting = 2;
    static constexpr int kBusyReading = 3;
    static constexpr int kBusyDisconnecting = 4;
    static constexpr int kStatusReady = -1;

    // Every tick of the window's timers, by id (IFrameTimers' ids). A dialog it opens keeps the
    // mailbox closed to further ticks until it is closed.
    void OnTimer(int id);
    // The steps the ticks share and that the worker's tests drive: the mailbox, the view poll
    // (four polls, then a recorder-status check) and the keep-alive; each does nothing offline.
    void OnMailboxTick();
    void OnViewRefreshTick();
    void OnRecorderPollTick();
    void SetRecorderPollTimer();
    bool LoadAutoReadRecordsSetting();
    void ClearAutoReadRecordsFlag();
    bool CheckAutoReadRecords(CDevice& device);
    void LoadContUpdateSetting();
    std::string StatusText(int kind) const;
    void ShowBusyStatus(int kind);
    bool IsInTimerDialog() const { return m_inTimerDialog; }

    // --- What the window gives the features' commands -------------------------------------------
    // The window's printing; none leaves the print commands without effect.
    void SetPrintWindow(IGroupPrinterWindow* window) { m_printWindow = window; }
    IGroupPrinterWindow* PrintWindow() const { return m_printWindow; }
    // The file dialogs and what the help commands start outside; both stay owned by the caller.
    // Without a chooser Open asks the window and the export and script commands do nothing;
    // without a launcher the help commands do nothing.
    // The chooser also serves the document's Save As dialog, and Save As adds to the recent files.
    void SetFileChooser(IFileChooser* chooser);
    void SetShellLauncher(IShellLauncher* launcher) { m_launcher = launcher; }
    IFileChooser* FileChooser() const { return m_chooser; }
    IShellLauncher* ShellLauncher() const { return m_launcher; }

    // --- The document in the window (MainFrameDocument.cpp) ---------------------------------------

    // The document's name in the title: its file's name, else the file Open showed last, else
    // "Untitled".
    QString DocumentTitle() const;

    // The file that Open showed or ran without making it the document's (a log, a record, a job).
    void SetShownFileName(const QString& name) { m_shownFileName = name; }
    // "Close": the document's save question, its reset and the frame's share (OnFileClose).
    void CloseDocument();
    // Ends an in-place edit and empties the document and the shown file before another is opened.
    void EmptyDocumentForOpen();

    // shell::IFrameServices
    void EmptyDocumentViews() override;
    void DocumentOpened() override;
    void MarkDocumentUntitled(CDevice& device) override;
    // --- end of the document's block ----------------------------------------------------------------
    // The device's menu read again over the model (the command, and the tick after a write that
    // changed it); 1 when it was, 0 when the port was taken or the read failed (also when the
    // progress window is open).
    int RefreshMenuFromDevice();
    // A text in the user's language: Finnish for language 1, else English.
    std::string Text(const char* english, const char* finnish) const;

private:
    bool CountDownIdleLink();
    void RefreshViewTick(CComPort& port, CParamGroup& group);
    bool PortStillPresent(CComPort& port);
    void ShowPollStatus(CComPort& port, CParamGroup& group);
    bool HasUnwrittenChanges(CParamGroup& group);
    void BootDeviceFromTimer();
    bool m_inTimerDialog = false;
    int m_pollCounter = 0;

    void ChooseNewestSerialPort();
    // Disconnecting: the pane of a device that has the player is stopped and told.
    void DisconnectVirtualMeas(CComPort* port);
    void ApplyCommandLinePortOptions();
    void ServicePlugins();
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

    CNoFrameTimers m_noTimers;
    IFrameTimers* m_timers = &m_noTimers;
    std::unique_ptr<CFramePortList> m_ports;
    IVirtualMeasPane* m_virtualMeas = nullptr;
    std::unique_ptr<CCommSettings> m_commSettings;
    CProgressLogDlg m_progress;
    std::unique_ptr<CCommThread> m_thread;
    platform::CSemaphore m_connectGuard;
    platform::CSemaphore m_disconnectGuard;
    platform::CSemaphore m_stopGuard;
    QString m_portName;
    bool m_iec103Option = false;
    bool m_portFromCommandLine = false;
    bool m_inOperation = false;
    // --- What the window gives the features' commands -------------------------------------------
    IFileChooser* m_chooser = nullptr;
    IShellLauncher* m_launcher = nullptr;
    // The name of a file that Open showed or ran without making it the document's (a log, a
    // record, a job): the title names it, a later Save does not write to it.
    QString m_shownFileName;
    // --- end of the window's block ----------------------------------------------------------------

    CMorvex3Doc& m_document;
    CNoFrameView m_noView;
    IFrameView* m_view = &m_noView;

    bool m_connected = false;
    bool m_busy = false;
    bool m_disconnecting = false;
    int m_viewMode = kViewParameters;
    int m_language = 0;

    // --- Frame window, commands, group list and caption ------------------------------------------
    CMorvex3App* m_app = nullptr;
    IAppServices* m_services = nullptr;
    CPluginDriver* m_plugins = nullptr;
    IPluginServices* m_pluginServices = nullptr;
    const ProgramOptions* m_options = nullptr;
    bool m_unsavedRecord = false;
    bool m_contUpdate = true;
    int m_helpContext = 0;
    bool m_groupListFilled = false;
    bool m_production = false;
    bool m_locked = false;
    bool m_optionsFile = false;
    CRecorderOptions m_recorderOptions;
    CGroupViewCore m_groupList{*this};
    CCaptionViewCore m_caption;
    // --- end of the frame window's block ---------------------------------------------------------

    IGroupPrinterWindow* m_printWindow = nullptr;
    CFrameCommandHandlers m_handlers;
    std::unique_ptr<CSettingsWrite> m_settingsWrite;
};
