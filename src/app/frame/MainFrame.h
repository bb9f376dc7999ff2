#pragma once
// The main frame's logic, headless: the state flags every command consults, the command table
// with the handlers the features' command classes register (app/application/FrameFeatures), and
// the features the frame's window needs whatever runs (the connection, its ticks, the virtual
// measurement hooks). The window (app/frame/ui/MainFrameWindow) shows it and binds its commands;
// it reaches its window only through IFrameView.

#include "app/connection/ConnectionTicks.h"
#include "app/connection/DeviceConnection.h"
#include "app/connection/VirtualMeasHooks.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FrameRecords.h"
#include "app/frame/FrameTimers.h"
#include "app/frame/FrameView.h"
#include "app/view/CaptionViewCore.h"
#include "app/view/GroupViewCore.h"
#include "common/ProgressLogDlg.h"
#include "records/RecorderOptions.h"
#include "shell/FrameServices.h"
#include "shell/ProgramOptions.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CCommSettings;
class CVirtualMeas;
class CXRioExportDlg;
class CXRioImportDlg;
class CDevice;
class CFramePortList;
class CMorvex3App;
class CMorvex3Doc;
class CParamGroup;
class CPluginDriver;
class IAppServices;
class IFileChooser;
class IGroupPrinterWindow;
class IPluginServices;
class IShellLauncher;

class CMainFrame : public shell::IFrameServices {
public:
    // View modes.
    static constexpr int kViewParameters = 0;
    static constexpr int kViewRecord = 1;
    // The group list's help topic (F1 there).
    static constexpr int kGroupListHelpContext = 104;

    explicit CMainFrame(CMorvex3Doc& document);
    ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    CMorvex3Doc& Document() { return m_document; }
    // The window; the silent one until a window attaches itself.
    IFrameView& View() { return *m_view; }
    void SetView(IFrameView* view) { m_view = view != nullptr ? view : &m_noView; }
    // The window's timers; the silent ones until the window gives its own.
    IFrameTimers& Timers() { return *m_timers; }
    void SetTimers(IFrameTimers* timers) { m_timers = timers != nullptr ? timers : &m_noTimers; }

    // The features the frame owns.
    CDeviceConnection& Connection() { return *m_connection; }
    CConnectionTicks& Ticks() { return *m_ticks; }
    CVirtualMeasHooks& VirtualMeas() { return *m_virtualMeas; }
    // The virtual measurement view of the parameter row's third column, the document's from the
    // start; the window shows it.
    CVirtualMeas& VirtualMeasView() { return *m_virtualMeasView; }
    // The XRio commands' option dialogs, whose values are offered again at the next use.
    CXRioImportDlg& XRioImportDialog() { return *m_xrioImport; }
    CXRioExportDlg& XRioExportDialog() { return *m_xrioExport; }

    // The frame's state, which the connection sets.
    bool IsConnected() const override { return m_connected; }
    bool IsBusy() const override { return m_busy; }
    bool IsDisconnecting() const { return m_disconnecting; }
    void SetConnected(bool on) { m_connected = on; }
    void SetBusy(bool on) { m_busy = on; }
    void SetDisconnecting(bool on) { m_disconnecting = on; }
    int ViewMode() const { return m_viewMode; }
    // 1 Finnish, anything else English.
    int Language() const { return m_language; }
    void SetLanguage(int language) { m_language = language; }
    // A text in the user's language: Finnish for language 1, else English.
    std::string Text(const char* english, const char* finnish) const;

    // What the frame reaches besides its document; all stay owned by the caller, any may be none.
    // The application also answers for the serial ports present (the port table).
    void SetApplication(CMorvex3App* app);
    void SetAppServices(IAppServices* services) { m_services = services; }
    void SetPluginDriver(CPluginDriver* driver) { m_plugins = driver; }
    void SetPluginServices(IPluginServices* services) { m_pluginServices = services; }
    CMorvex3App* App() const { return m_app; }
    IAppServices* AppServices() const { return m_services; }
    CPluginDriver* PluginDriver() const { return m_plugins; }
    // The plugins are served (on each tick, after a plugin's command, when a document opens).
    void UpdatePlugins();
    // The options the folder view follows; the profile's (read on each use) while none is set.
    void SetProgramOptions(const ProgramOptions* options) { m_options = options; }
    ProgramOptions Options() const { return m_options != nullptr ? *m_options : ProgramOptions::Current(); }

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
    CCommSettings& CommSettings() { return *m_commSettings; }
    CProgressLogDlg& Progress() { return m_progress; }
    const CProgressLogDlg& Progress() const { return m_progress; }

    bool IsLocked() const { return m_locked; }
    void SetLocked(bool on) { m_locked = on; }
    bool IsProductionMode() const { return m_production; }
    bool OptionsFileExists() const { return m_optionsFile; }
    bool IsContUpdate() const { return m_contUpdate; }
    void SetContUpdate(bool on) { m_contUpdate = on; }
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
    // The folder buttons as the folder view applies to the document now.
    void UpdateFolderButtons() { EnableFolderButtons(FolderViewFlags(2) != 0); }
    // Makes the group current, with its row selected in the group list, so that the page shown
    // and the row highlighted are the same group. A group the list does not show (another folder)
    // gives way to the list's first row.
    void ShowGroup(int index);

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

    // The record feature's answers to the save question and the automatic reading; none until
    // it installs itself (the question then lets every record go).
    void SetRecords(IFrameRecords* records) { m_records = records; }
    IFrameRecords* Records() const { return m_records; }
    bool PromptSaveRecord(bool noCancel) override { return m_records == nullptr || m_records->PromptSaveRecord(noCancel); }
    // The "Select Disturbance Record" dialog over the relay's list: the position chosen, -1 for
    // none. The window installs it; without one nothing is chosen.
    using RecordChooser = std::function<int(std::u16string_view recordList)>;
    void SetRecordChooser(RecordChooser chooser) { m_recordChooser = std::move(chooser); }
    int ChooseRecord(std::u16string_view recordList) const { return m_recordChooser ? m_recordChooser(recordList) : -1; }
    // The window's title for a document name: the name, " - " and the program's text.
    QString FrameTitle(const QString& documentName) const;
    // The document's name in the title: its file's name, else the file Open showed last, else
    // "Untitled".
    QString DocumentTitle() const;
    // The file that Open showed or ran without making it the document's (a log, a record, a job).
    void SetShownFileName(const QString& name) { m_shownFileName = name; }
    // "Close": the document's save question, its reset and the frame's share (OnFileClose).
    void CloseDocument();
    // Ends an in-place edit and empties the document and the shown file before another is opened.
    void EmptyDocumentForOpen();
    // The frame's part of closing a file: the group list emptied, back to folder 1, the folder
    // buttons off and their rows forgotten.
    void OnFileClose();

    // The command table against the frame's state now.
    FrameCommandState CommandState() const;
    bool IsCommandEnabled(uint32_t id) const;
    // The check mark, false for a command without one.
    bool IsCommandChecked(uint32_t id) const;
    // Runs a command of the table or of a feature's range (the recent files, the plugins'
    // entries); false when nothing took it (unknown, disabled or not built yet).
    bool OnCommand(uint32_t id);
    // The handlers the features registered for the table's commands.
    CFrameCommandHandlers& Commands() { return m_handlers; }

    // What the window gives the features' commands, all owned by the caller: its printing (none
    // leaves the print commands without effect), the file dialogs (without a chooser Open asks the
    // window and the export and script commands do nothing; it also serves the document's Save
    // As, which adds to the recent files) and what the help commands start outside.
    void SetPrintWindow(IGroupPrinterWindow* window) { m_printWindow = window; }
    IGroupPrinterWindow* PrintWindow() const { return m_printWindow; }
    // The record row's printing: Print and Preview Active View while the record row is shown.
    void SetRecordPrinter(std::function<void()> print) { m_recordPrinter = std::move(print); }
    const std::function<void()>& RecordPrinter() const { return m_recordPrinter; }
    void SetRecordPreviewer(std::function<void()> preview) { m_recordPreviewer = std::move(preview); }
    const std::function<void()>& RecordPreviewer() const { return m_recordPreviewer; }
    void SetFileChooser(IFileChooser* chooser);
    void SetShellLauncher(IShellLauncher* launcher) { m_launcher = launcher; }
    IFileChooser* FileChooser() const { return m_chooser; }
    IShellLauncher* ShellLauncher() const { return m_launcher; }

    // shell::IFrameServices; the connection's own calls for the layers below.
    void UpdateMainWindow() override;
    CDevice* ActiveDevice() override;
    void SelectGroupFolder(int folder) override;
    void DisconnectDevice() override;
    bool ReadDeviceToFile(const std::u16string& path) override;
    void EmptyDocumentViews() override;
    void DocumentOpened() override;
    void MarkDocumentUntitled(CDevice& device) override;

private:
    CMorvex3Doc& m_document;
    CNoFrameView m_noView;
    IFrameView* m_view = &m_noView;
    CNoFrameTimers m_noTimers;
    IFrameTimers* m_timers = &m_noTimers;
    std::unique_ptr<CFramePortList> m_ports;
    std::unique_ptr<CCommSettings> m_commSettings;
    CProgressLogDlg m_progress;

    bool m_connected = false;
    bool m_busy = false;
    bool m_disconnecting = false;
    int m_viewMode = kViewParameters;
    int m_language = 0;

    CMorvex3App* m_app = nullptr;
    IAppServices* m_services = nullptr;
    CPluginDriver* m_plugins = nullptr;
    IPluginServices* m_pluginServices = nullptr;
    const ProgramOptions* m_options = nullptr;
    IGroupPrinterWindow* m_printWindow = nullptr;
    std::function<void()> m_recordPrinter;
    std::function<void()> m_recordPreviewer;
    IFrameRecords* m_records = nullptr;
    RecordChooser m_recordChooser;
    IFileChooser* m_chooser = nullptr;
    IShellLauncher* m_launcher = nullptr;
    // The name of a file that Open showed or ran without making it the document's (a log, a
    // record, a job): the title names it, a later Save does not write to it.
    QString m_shownFileName;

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
    CFrameCommandHandlers m_handlers;
    std::unique_ptr<CXRioImportDlg> m_xrioImport;
    std::unique_ptr<CXRioExportDlg> m_xrioExport;
    // Before the connection, so that the worker that serves it has stopped when it goes.
    std::unique_ptr<CVirtualMeas> m_virtualMeasView;

    // Last, so that they go first: the worker uses all of the above until it is stopped.
    std::unique_ptr<CVirtualMeasHooks> m_virtualMeas;
    std::unique_ptr<CConnectionTicks> m_ticks;
    std::unique_ptr<CDeviceConnection> m_connection;
};
