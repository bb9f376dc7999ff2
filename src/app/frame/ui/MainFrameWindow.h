#pragma once
// The main window: the caption pane above the parameter row (group list, parameter pane, virtual
// measurements) and the record row, the menu built from the frame's command table and pruned by
// mode, edition and the files present, the two main toolbars, the accelerators and the status
// bar. Every command goes to the frame's logic (CMainFrame), which reaches this window only
// through IFrameView.

#include "app/frame/FrameTimers.h"
#include "app/frame/FrameView.h"

#include <QFont>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

class CCaptionView;
class CGroupPrintWindow;
class CGroupView;
class CLanguageTable;
class CMainFrame;
class CMorvex3App;
class CParamView;
class CPluginMenuBar;
class CRecordChannelView;
class CRecorderView;
class CRecordRowViews;
class CVirtualMeasForm;
class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;
class QToolBar;
struct MenuPruning;

class CMainFrameWindow : public QMainWindow, public IFrameView, public IFrameTimers {
    Q_OBJECT
public:
    static constexpr int kFontSlots = 10;
    static constexpr int kCreatedFonts = 8;
    // The idle refresh of the commands' enabling.
    static constexpr int kIdleRefreshMs = 300;

    // `app` may be none (tests); without `table` the program's translation table serves.
    CMainFrameWindow(CMainFrame& frame, CMorvex3App* app, const CLanguageTable* table, QWidget* parent = nullptr);
    ~CMainFrameWindow() override;

    // Builds the menu, pruned for `pruning`. Without a call the window builds it for the
    // program's own modes and files when it first shows (the program has found its folders by
    // then), after reading the frame's switches.
    void BuildMenu(const MenuPruning& pruning);
    bool IsMenuBuilt() const { return m_menuBuilt; }

    // The dialogs that live outside this window's library; any may be left empty.
    void SetProgramSettingsDialog(std::function<void()> run) { m_runSettings = std::move(run); }

    // The command's action (the first, when the menu repeats it); none for an unknown id.
    QAction* Action(uint32_t id) const;
    QToolBar* MainToolBar() const;
    QString StatusText() const;
    const QFont& Font(int slot) const { return m_fonts.at(static_cast<std::size_t>(slot)); }
    CGroupView* GroupView() const { return m_groupView; }
    CCaptionView* CaptionView() const { return m_caption; }

    // IFrameTimers: one Qt timer per id, each tick served by the frame. A tick that comes while
    // the same timer's handler still runs (a dialog it opened turns the event loop) is dropped.
    void SetTimer(int id, uint32_t periodMs) override;
    void KillTimer(int id) override;
    bool IsTimerRunning(int id) const;
    bool IsParamViewBusy() const override;
    bool IsParamViewDrawing() const override;
    void RunCommSettings(CCommSettings& settings) override;
    void RunSelectDevice(CDeviceSearch& search) override;
    CParamView* ParamView() const { return m_paramView; }
    QSplitter* ParameterRow() const { return m_paramRow; }
    QSplitter* RecordRow() const { return m_recordRow; }
    CRecordChannelView* RecordChannels() const { return m_recordChannels; }
    CRecorderView* RecorderView() const { return m_recorderView; }
    CVirtualMeasForm* VirtualMeasForm() const { return m_virtualMeasForm; }
    CPluginMenuBar& PluginMenus() { return *m_pluginMenus; }
    // The print commands' side of the window (its print dialog may be replaced).
    CGroupPrintWindow& Printing() { return *m_printing; }
    // The window's title for the document's name now.
    void UpdateFrameTitle() override;

    // IFrameView
    void SetStatusText(const std::string& text) override;
    void RepaintParamView() override;
    void RepaintCaption() override;
    void RepaintGroupList() override;
    void FillGroupList() override;
    void ShowViewMode(int mode) override;
    void RefreshRecordView() override;
    void UpdateCommands() override;
    void ScrollParamViewHome() override;
    void ActivatePane(int direction) override;
    void RunAboutDialog() override;
    void RunProgramSettings() override;
    void RunPrintSetup() override;
    void RunQuickHelp() override;
    std::string ChooseFileToOpen() override;
    void CloseWindow() override;
    void EndParamEdit() override;
    void RunTerminal(CComPort& port, bool checked) override;
    void RunTcpTester(uint32_t messageMs, uint32_t silenceMs, uint32_t responseMs) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateFonts();
    void BuildPanes();
    void BuildRecordRow();
    void BuildActions();
    void BuildToolBars();
    void ApplyPaneSizes();
    QAction* AddMenuAction(QMenu& menu, uint32_t id, const char* text);
    void AddRecentFileActions(QMenu& menu);
    void UpdateRecentFiles();

    CMainFrame& m_frame;
    CMorvex3App* m_app;
    const CLanguageTable* m_table;
    std::array<QFont, kFontSlots> m_fonts;
    QSplitter* m_outer = nullptr;
    QSplitter* m_paramRow = nullptr;
    QSplitter* m_recordRow = nullptr;
    CCaptionView* m_caption = nullptr;
    CGroupView* m_groupView = nullptr;
    CParamView* m_paramView = nullptr;
    CRecordChannelView* m_recordChannels = nullptr;
    CRecorderView* m_recorderView = nullptr;
    std::unique_ptr<CRecordRowViews> m_recordViews;
    CVirtualMeasForm* m_virtualMeasForm = nullptr;
    QToolBar* m_toolbars[2] = {nullptr, nullptr};
    QLabel* m_status = nullptr;
    std::multimap<uint32_t, QAction*> m_actions;
    std::vector<QAction*> m_recentActions;
    std::unique_ptr<CPluginMenuBar> m_pluginMenus;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<CGroupPrintWindow> m_printing;
    std::function<void()> m_runSettings;
    QTimer m_idle;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
    std::set<int> m_timersInTick;
    QString m_title;
    bool m_menuBuilt = false;
    bool m_panesSized = false;
};
