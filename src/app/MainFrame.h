#pragma once
// The main frame's logic, headless: the state flags every command consults, the connection to the
// one device, the worker thread, the timers and the command handlers. The window
// (app/ui/MainFrameWindow) shows it and binds its commands; it reaches its window only through
// IFrameView. Its concerns live in files of their own (MainFrameConnect.cpp, MainFrameCommands.cpp,
// MainFrameTimers.cpp, ...).

#include "app/FrameView.h"

// --- Frame window, commands, group list and caption ----------------------------------------------
#include "app/CaptionViewCore.h"
#include "app/FrameCommands.h"
#include "app/GroupViewCore.h"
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
struct ProgramOptions;
// --- end of the frame window's block -------------------------------------------------------------

class CMorvex3Doc;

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

    bool IsConnected() const { return m_connected; }
    bool IsBusy() const { return m_busy; }
    bool IsDisconnecting() const { return m_disconnecting; }
    int ViewMode() const { return m_viewMode; }
    // 1 Finnish, anything else English.
    int Language() const { return m_language; }

    // --- Frame window, commands, group list and caption (MainFrameCommands.cpp) ------------------
    // The window timers, by id; OnTimer serves them.
    static constexpr int kTimerViewRefresh = 1;
    static constexpr int kTimerRecorderPoll = 2;
    static constexpr int kTimerMailbox = 4;
    static constexpr int kTimerConnectProgress = 6;
    static constexpr int kTimerBootPending = 7;
    static constexpr int kTimerIdleDisconnect = 8;
    // The group list's help topic (F1 there).
    static constexpr int kGroupListHelpContext = 104;
    // A plugin's menu entry carries this in its high 16 bits.
    static constexpr uint32_t kPluginCommandTag = 0xF1E2;

    // What the frame reaches besides its document; all stay owned by the caller, any may be none.
    void SetApplication(CMorvex3App* app) { m_app = app; }
    void SetAppServices(IAppServices* services) { m_services = services; }
    void SetPluginDriver(CPluginDriver* driver) { m_plugins = driver; }
    void SetPluginServices(IPluginServices* services) { m_pluginServices = services; }
    // The options the folder view follows; the profile's (read on each use) while none is set.
    void SetProgramOptions(const ProgramOptions* options) { m_options = options; }

    // The window is being created: the locked and production switches, whether the options file
    // is there, the continuous-updating setting and the record display options are read.
    void OnCreate();
    // The window goes: the record display options are saved.
    void DestroyWindow();
    CRecorderOptions& RecorderOptions() { return m_recorderOptions; }
    // Read again each time the window shows.
    void LoadRecorderOptions() { m_recorderOptions.Load(); }

    bool IsLocked() const { return m_locked; }
    bool IsProductionMode() const { return m_production; }
    bool OptionsFileExists() const { return m_optionsFile; }
    bool IsContUpdate() const { return m_contUpdate; }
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
    void ShowParameterView();
    void ShowRecordView();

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
    // The window timers' handler, by timer id. Their work comes with the communication worker.
    void OnTimer(int id);

    // Command handlers of the table.
    void OnFileNew();
    void OnFileOpen();
    // The frame's part of closing a file: the group list emptied, back to folder 1, the folder
    // buttons off and their rows forgotten.
    void OnFileClose();
    void OnFilePrintSetup();
    void OnAppAbout();
    void OnAppExit();
    void OnProgramSettings();
    void OnQuickHelp();
    void OnSelectGroups();
    void OnUnselectGroups();
    void OnShowSelectedGroups();
    void OnShowUsedSignals();
    void OnViewGroups() { ShowParameterView(); }
    void OnViewRecord() { ShowRecordView(); }
    void OnToggleViewMode();
    void OnNextPane();
    void OnPrevPane();
    // The recent file at that place of the list (0 the newest).
    void OnOpenRecentFile(int index);

    // shell::IFrameServices
    void UpdateMainWindow() override;
    CDevice* ActiveDevice() override;
    void SelectGroupFolder(int folder) override;
    // --- end of the frame window's block ---------------------------------------------------------

    // --- File, help, export and script commands (MainFrameFile.cpp, MainFrameHelp.cpp) ----------
    // The file dialogs and what the help commands start outside; both stay owned by the caller.
    // Without a chooser Open asks the window and the export and script commands do nothing;
    // without a launcher the help commands do nothing.
    // The chooser also serves the document's Save As dialog, and Save As adds to the recent files.
    void SetFileChooser(IFileChooser* chooser);
    void SetShellLauncher(IShellLauncher* launcher) { m_launcher = launcher; }

    // The document's name in the title: its file's name, else the file Open showed last, else
    // "Untitled".
    QString DocumentTitle() const;

    // "Close": the document's save question, its reset and the frame's share (OnFileClose).
    void OnCloseDocument();
    void OnFileSave();
    void OnFileSaveAs();
    void OnExportAscii();
    // Writes every writable setting of the selected groups; the outcome shows in the status bar.
    void OnGenerateScript();
    void OnShowOutputMatrix();
    void OnShowPhasorDiagram();

    void OnHelpTopics();
    void OnVersionInfo();
    void OnCableManual();
    void OnHomepage();
    void OnSupport();
    void OnDeviceManual();
    // The current group has a manual in the "Manuals" folder (asked once per group).
    bool DeviceManualAvailable();

    // shell::IFrameServices
    void EmptyDocumentViews() override;
    void DocumentOpened() override;
    void MarkDocumentUntitled(CDevice& device) override;
    // --- end of the file and help commands' block -------------------------------------------------

private:
    // --- File, help, export and script commands ---------------------------------------------------
    // Brings up each group in turn in `folder`, so that the last one stays current.
    void ShowGroupsInFolder(const std::vector<CParamGroup*>& groups, int folder);
    void OpenHelpFile(const QString& name);
    IFileChooser* m_chooser = nullptr;
    IShellLauncher* m_launcher = nullptr;
    // The name of a file that Open showed or ran without making it the document's (a log, a
    // record, a job): the title names it, a later Save does not write to it.
    QString m_shownFileName;
    // --- end of the file and help commands' block -------------------------------------------------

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
};
