#include "app/frame/ui/MainFrameWindow.h"
#include "comm/ui/CommSettingsDlg.h"
#include "comm/ui/TcpTesterDlg.h"
#include "comm/ui/TerminalDlg.h"
#include "comm/ui/SelectDeviceDlg.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/FrameMenu.h"
#include "app/connection/ConnectionTicks.h"
#include "app/frame/MainFrame.h"
#include "app/application/Morvex3App.h"
#include "app/document/Morvex3Doc.h"
#include "app/view/ParamViewDocument.h"
#include "app/help/ui/AboutDlg.h"
#include "app/view/ui/CaptionView.h"
#include "app/printing/ui/GroupPrintWindow.h"
#include "app/view/ui/GroupView.h"
#include "app/view/ui/ParamView.h"
#include "app/plugins/ui/PluginMenuBar.h"
#include "app/frame/ui/RecordRowViews.h"
#include "app/frame/ui/ParamViewCommands.h"
#include "app/frame/ui/RecorderViewCommands.h"
#include "records/Recorder.h"
#include "records/ui/RecordChannelView.h"
#include "records/ui/RecorderView.h"
#include "records/ui/SelectRecordDlg.h"
#include "app/help/ui/QuickHelpDlg.h"
#include "app/application/ui/SplashWindow.h"
#include "common/LanguageTable.h"
#include "common/ui/WindowTranslation.h"
#include "records/ui/VirtualMeasForm.h"
#include "shell/CommEvents.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QScrollBar>
#include <QToolBar>

namespace {

constexpr int kOuterSplitterId = 59648;
constexpr int kToolBarId = 59392;
constexpr int kStatusBarId = 59393;

// The menu bar as the pruning sees it: top menus by caption, items by command id.
class CMenuBarEditor : public IFrameMenuEditor {
public:
    explicit CMenuBarEditor(QMenuBar& bar) : m_bar(bar) {}

    int TopMenuCount() const override { return static_cast<int>(m_bar.actions().size()); }
    QString TopMenuText(int position) const override { return m_bar.actions().at(position)->text(); }
    void RemoveTopMenu(int position) override { m_bar.removeAction(m_bar.actions().at(position)); }
    std::optional<uint32_t> ItemAt(int menu, int position) const override
    {
        const QList<QAction*> items = Items(menu);
        if (position < 0 || position >= items.size())
            return std::nullopt;
        QAction* item = items.at(position);
        return item->isSeparator() ? 0u : item->data().toUInt();
    }
    void RemoveItem(int menu, int position) override
    {
        QMenu* popup = m_bar.actions().at(menu)->menu();
        popup->removeAction(popup->actions().at(position));
    }

private:
    QList<QAction*> Items(int menu) const
    {
        QMenu* popup = m_bar.actions().at(menu)->menu();
        return popup != nullptr ? popup->actions() : QList<QAction*>{};
    }

    QMenuBar& m_bar;
};

// A small button face of our own: the command's first letter on a colour of its own.
QIcon CommandIcon(uint32_t id, const QString& text)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QColor colour = QColor::fromHsv(static_cast<int>((id * 47u) % 360u), 110, 200);
    painter.setBrush(colour);
    painter.setPen(colour.darker(150));
    painter.drawRoundedRect(0, 0, 15, 15, 3, 3);
    QString plain = text;
    plain.remove(u'&');
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, plain.left(1));
    return QIcon(pixmap);
}

QString PlainText(const FrameCommand& command)
{
    QString text = QString::fromLatin1(command.tip != nullptr ? command.tip : command.text);
    text.remove(u'&');
    return text;
}

} // namespace

CMainFrameWindow::CMainFrameWindow(CMainFrame& frame, CMorvex3App* app, const CLanguageTable* table,
                                   QWidget* parent)
    : QMainWindow(parent),
      m_frame(frame),
      m_app(app),
      m_table(table)
{
    setObjectName(QStringLiteral("mainFrame"));
    CreateFonts();
    BuildActions();
    BuildToolBars();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusText"));
    statusBar()->setProperty("controlId", kStatusBarId);
    // Permanent: tool tips and hints never hide it, its text stays until replaced.
    statusBar()->addPermanentWidget(m_status, 1);
    BuildPanes();
    m_pluginMenus = std::make_unique<CPluginMenuBar>(*menuBar(), [this](uint32_t id) { m_frame.OnCommand(id); });
    m_frame.SetView(this);
    m_printing = std::make_unique<CGroupPrintWindow>(*this, *m_paramView, *m_caption, [this]() -> QPrinter& {
        if (!m_printer)
            m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *m_printer;
    });
    m_frame.SetPrintWindow(m_printing.get());
    m_frame.SetTimers(this);
    m_frame.ShowParameterView();
    connect(&m_idle, &QTimer::timeout, this, [this] { UpdateCommands(); });
    m_idle.start(kIdleRefreshMs);
    resize(1024, 700);
}

CMainFrameWindow::~CMainFrameWindow()
{
    m_idle.stop();
    m_frame.Document().Recorder().SetViews(nullptr);
    m_frame.SetPrintWindow(nullptr);
    m_frame.SetRecordPrinter({});
    m_frame.SetRecordPreviewer({});
    m_frame.SetRecordChooser({});
    m_timers.clear();
    m_frame.SetTimers(nullptr);
    m_frame.SetView(nullptr);
}

void CMainFrameWindow::SetTimer(int id, uint32_t periodMs)
{
    std::unique_ptr<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        connect(timer.get(), &QTimer::timeout, this, [this, id] {
            if (!m_timersInTick.insert(id).second)
                return;
            m_frame.Ticks().OnTimer(id);
            m_timersInTick.erase(id);
        });
    }
    timer->start(static_cast<int>(periodMs));
}

void CMainFrameWindow::KillTimer(int id)
{
    if (auto it = m_timers.find(id); it != m_timers.end())
        it->second->stop();
}

bool CMainFrameWindow::IsTimerRunning(int id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

bool CMainFrameWindow::IsParamViewBusy() const
{
    return m_paramView != nullptr && m_paramView->Core().IsBusy();
}

bool CMainFrameWindow::IsParamViewDrawing() const
{
    return m_paramView != nullptr && m_paramView->Core().IsDrawing();
}

void CMainFrameWindow::RunCommSettings(CCommSettings& settings)
{
    CCommSettingsDlg dialog(settings, this);
    dialog.DoModal();
}

void CMainFrameWindow::RunTerminal(CComPort& port, bool checked)
{
    CTerminalSession session;
    session.Attach(&port, checked);
    CTerminalDlg dialog(session, this);
    dialog.DoModal();
}

void CMainFrameWindow::RunTcpTester(uint32_t messageMs, uint32_t silenceMs, uint32_t responseMs)
{
    CTcpTester tester;
    tester.SetTimeouts(messageMs, silenceMs, responseMs);
    CTcpTesterDlg dialog(tester, this);
    dialog.DoModal();
}

void CMainFrameWindow::RunSelectDevice(CDeviceSearch& search)
{
    CSelectDeviceDlg dialog(search, this);
    dialog.DoModal();
}

void CMainFrameWindow::CreateFonts()
{
    struct FontSlot {
        int height;
        const char* face;
        int escapement;
    };
    constexpr FontSlot kSlots[kCreatedFonts] = {{20, "Arial Unicode", 0}, {16, "Arial Unicode", 0},
                                            {18, "Arial Unicode", 0}, {14, "Arial Unicode", 0},
                                            {14, "Arial Unicode", 0}, {15, "Symbol", 0},
                                            {12, "Arial Unicode", 0}, {14, "Arial Unicode", 550}};
    for (int i = 0; i < kCreatedFonts; ++i) {
        QFont font(QString::fromLatin1(kSlots[i].face));
        font.setPixelSize(kSlots[i].height);
        font.setWeight(QFont::Bold);
        if (kSlots[i].escapement != 0)
            font.setStyleStrategy(QFont::PreferQuality);
        m_fonts[static_cast<std::size_t>(i)] = font;
    }
}

void CMainFrameWindow::BuildPanes()
{
    m_outer = new QSplitter(Qt::Vertical, this);
    m_outer->setProperty("controlId", kOuterSplitterId);
    m_caption = new CCaptionView(m_frame, m_table, m_outer);
    m_paramRow = new QSplitter(Qt::Horizontal, m_outer);
    m_paramRow->setObjectName(QStringLiteral("parameterRow"));
    m_groupView = new CGroupView(m_frame, m_paramRow);
    m_paramView = new CParamView(m_paramRow);
    // The settings document itself: the pane's edits mark it changed and note the user's activity.
    m_paramView->SetDocument(&m_frame.Document());
    m_paramView->SetCaptionDrawing([this](platform::CCanvas& dc) { m_caption->DrawHeader(dc, true); });
    RegisterParamViewCommands(m_frame.Commands(), *m_paramView);
    // A page shown before its group was read asks the worker to read it; the redraw follows.
    connect(m_paramView, &CParamView::flaggedGroupsReadRequested, this, [this] {
        if (m_frame.IsConnected())
            shell::CCommEvents::Current().Signal(EVT_READ_FLAGGED_GROUPS);
    });
    m_virtualMeasForm = new CVirtualMeasForm(m_frame.VirtualMeasView(), m_paramRow);
    m_virtualMeasForm->setObjectName(QStringLiteral("virtualMeasurements"));
    m_paramRow->setStretchFactor(1, 1);
    m_recordRow = new QSplitter(Qt::Horizontal, m_outer);
    m_recordRow->setObjectName(QStringLiteral("recordRow"));
    BuildRecordRow();
    m_outer->setSizes({CCaptionView::kHeight, 1000, 0});
    m_groupView->viewport()->installEventFilter(this);
    m_caption->installEventFilter(this);
    m_outer->setStretchFactor(1, 1);
    m_outer->setStretchFactor(2, 1);
    setCentralWidget(m_outer);
}

void CMainFrameWindow::BuildRecordRow()
{
    m_recordChannels = new CRecordChannelView(m_recordRow);
    m_recorderView = new CRecorderView(m_recordRow);
    m_recordRow->setStretchFactor(1, 1);
    CMorvex3Doc& document = m_frame.Document();
    m_recordChannels->SetFileOpener(
        [&document](const QString& path, CProgressLogDlg* progress) { return document.OpenRecordFilePair(path, progress); });
    m_recorderView->SetFocusPane(m_recordChannels);
    // The printed page's header: the record caption in the caption pane's fonts and margin.
    m_recorderView->SetCaptionDrawing([this, &document](QPainter& painter) {
        constexpr int kCaptionMargin = 20;
        document.Recorder().DrawCaption(painter, Font(0), Font(1), kCaptionMargin);
    });
    m_recordViews = std::make_unique<CRecordRowViews>(document.Recorder(), m_frame.RecorderOptions(), *m_recordChannels,
                                                      *m_recorderView, [this] { m_caption->update(); });
    document.Recorder().SetViews(m_recordViews.get());
    RegisterRecorderViewCommands(m_frame.Commands(), *m_recorderView);
    m_frame.SetRecordPrinter([this] { m_recorderView->OnFilePrint(); });
    m_frame.SetRecordPreviewer([this] { m_recorderView->OnFilePrintPreview(); });
    m_frame.SetRecordChooser([](std::u16string_view list) { return CSelectRecordDlg::Choose(list); });
}

void CMainFrameWindow::RefreshRecordView()
{
    if (m_recorderView == nullptr)
        return;
    m_recorderView->Refresh();
    m_recorderView->update();
}

void CMainFrameWindow::BuildActions()
{
    for (const FrameCommand& command : FrameCommandTable()) {
        auto* action = new QAction(QString::fromLatin1(command.text), this);
        action->setData(command.id);
        action->setToolTip(PlainText(command));
        action->setCheckable(command.checked != nullptr);
        action->setEnabled(false);
        const uint32_t id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { m_frame.OnCommand(id); });
        m_actions.emplace(id, action);
    }
    // The accelerators work wherever the focus is in the window.
    std::map<uint32_t, QList<QKeySequence>> keys;
    for (const FrameAccelerator& accelerator : FrameAccelerators())
        keys[accelerator.id].push_back(QKeySequence(QString::fromLatin1(accelerator.key), QKeySequence::PortableText));
    for (auto& [id, sequences] : keys) {
        if (QAction* action = Action(id)) {
            action->setShortcuts(sequences);
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action);
        }
    }
}

void CMainFrameWindow::BuildToolBars()
{
    const int toolbars[2] = {kToolbarParameters, kToolbarRecord};
    for (int t = 0; t < 2; ++t) {
        auto* bar = addToolBar(QStringLiteral("Standard"));
        bar->setObjectName(QStringLiteral("toolbar%1").arg(toolbars[t]));
        bar->setProperty("controlId", kToolBarId);
        bar->setMovable(false);
        for (uint32_t id : ToolbarButtons(toolbars[t])) {
            if (id == 0) {
                bar->addSeparator();
                continue;
            }
            QAction* action = Action(id);
            if (action == nullptr)
                continue;
            if (action->icon().isNull())
                action->setIcon(CommandIcon(id, action->toolTip()));
            bar->addAction(action);
        }
        m_toolbars[t] = bar;
    }
}

QAction* CMainFrameWindow::AddMenuAction(QMenu& menu, uint32_t id, const char* text)
{
    QAction* action = Action(id);
    if (action == nullptr)
        return nullptr;
    if (text != nullptr) {
        // The same command under another text: an action of its own that follows the first.
        auto* other = new QAction(QString::fromLatin1(text), this);
        other->setData(id);
        other->setCheckable(action->isCheckable());
        connect(other, &QAction::triggered, this, [this, id] { m_frame.OnCommand(id); });
        m_actions.emplace(id, other);
        action = other;
    }
    menu.addAction(action);
    return action;
}

void CMainFrameWindow::AddRecentFileActions(QMenu& menu)
{
    for (uint32_t id = FrameCmd::kFileMru1; id <= FrameCmd::kFileMruLast; ++id) {
        auto* action = new QAction(QStringLiteral("Recent File"), this);
        action->setData(id);
        action->setVisible(id == FrameCmd::kFileMru1);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, id] { m_frame.OnCommand(id); });
        menu.addAction(action);
        m_recentActions.push_back(action);
    }
    connect(&menu, &QMenu::aboutToShow, this, [this] { UpdateRecentFiles(); });
}

void CMainFrameWindow::UpdateRecentFiles()
{
    const QStringList entries = m_app != nullptr ? m_app->RecentFiles().Entries() : QStringList{};
    for (int i = 0; i < static_cast<int>(m_recentActions.size()); ++i) {
        QAction* action = m_recentActions[static_cast<std::size_t>(i)];
        if (i < entries.size()) {
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(entries[i]));
            action->setVisible(true);
            action->setEnabled(m_frame.IsCommandEnabled(FrameCmd::kFileMru1 + static_cast<uint32_t>(i)));
        } else {
            action->setText(QStringLiteral("Recent File"));
            action->setVisible(i == 0 && entries.isEmpty());
            action->setEnabled(false);
        }
    }
}

void CMainFrameWindow::BuildMenu(const MenuPruning& pruning)
{
    QMenuBar* bar = menuBar();
    bar->clear();
    m_recentActions.clear();
    for (const FrameTopMenu& top : FrameMenuLayout()) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(top.caption));
        for (const FrameMenuEntry& entry : top.entries) {
            if (entry.id == 0)
                menu->addSeparator();
            else if (entry.id == FrameCmd::kFileMru1)
                AddRecentFileActions(*menu);
            else
                AddMenuAction(*menu, entry.id, entry.text);
        }
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    }
    CMenuBarEditor editor(*bar);
    PruneTopMenus(editor, pruning);
    if (const CLanguageTable* table = m_table != nullptr ? m_table : CLanguageTable::Current())
        TranslateMenu(*table, bar);
    PruneMenuItems(editor, pruning);
    m_menuBuilt = true;
    UpdateCommands();
}

void CMainFrameWindow::ApplyPaneSizes()
{
    // The first columns keep their width; the parameter and record chart panes take the rest.
    constexpr int kGroupListWidth = 270;
    constexpr int kChannelListWidth = 210;
    m_paramRow->setSizes({kGroupListWidth, std::max(1, m_paramRow->width() - kGroupListWidth), 0});
    m_recordRow->setSizes({kChannelListWidth, std::max(1, m_recordRow->width() - kChannelListWidth)});
}

void CMainFrameWindow::showEvent(QShowEvent* event)
{
    if (!m_panesSized) {
        m_panesSized = true;
        ApplyPaneSizes();
        m_virtualMeasForm->FitPaneWidth();
    }
    if (!m_menuBuilt && m_app != nullptr) {
        m_frame.OnCreate();
        BuildMenu(MenuPruning::Of(*m_app));
        if (!m_frame.IsProductionMode())
            CSplashWindow::ShowSplash(this);
    } else {
        m_frame.LoadRecorderOptions();
    }
    QMainWindow::showEvent(event);
}

QAction* CMainFrameWindow::Action(uint32_t id) const
{
    const auto found = m_actions.find(id);
    return found != m_actions.end() ? found->second : nullptr;
}

QToolBar* CMainFrameWindow::MainToolBar() const
{
    return m_frame.ViewMode() == CMainFrame::kViewRecord ? m_toolbars[1] : m_toolbars[0];
}

QString CMainFrameWindow::StatusText() const
{
    return m_status->text();
}

void CMainFrameWindow::UpdateFrameTitle()
{
    const QString title = m_frame.FrameTitle(m_frame.DocumentTitle());
    if (title != m_title) {
        m_title = title;
        setWindowTitle(title);
    }
}

// --- IFrameView ----------------------------------------------------------------------------------

void CMainFrameWindow::SetStatusText(const std::string& text)
{
    m_status->setText(QString::fromStdString(text));
}

void CMainFrameWindow::RepaintParamView()
{
    m_paramView->viewport()->update();
}

void CMainFrameWindow::RepaintCaption()
{
    m_caption->Sync();
}

void CMainFrameWindow::RepaintGroupList()
{
    m_groupView->Sync();
}

void CMainFrameWindow::FillGroupList()
{
    m_frame.GroupList().FillGroupList(m_frame.Document().Device().GetShowOnlySelGrp());
}

void CMainFrameWindow::ShowViewMode(int mode)
{
    const bool record = mode == CMainFrame::kViewRecord;
    m_paramRow->setVisible(!record);
    m_recordRow->setVisible(record);
    // The shown row takes the height below the caption (its ideal height 1000, the other's 0).
    constexpr int kRowIdealHeight = 1000;
    m_outer->setSizes({CCaptionView::kHeight, record ? 0 : kRowIdealHeight, record ? kRowIdealHeight : 0});
    m_toolbars[0]->setVisible(!record);
    m_toolbars[1]->setVisible(record);
    m_caption->update();
    if (!record)
        m_virtualMeasForm->FitPaneWidth();
}

void CMainFrameWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The parameter pane and the virtual measurements share the new width by their bands.
    if (m_panesSized)
        m_virtualMeasForm->FitPaneWidth();
}

void CMainFrameWindow::UpdateCommands()
{
    for (const auto& [id, action] : m_actions) {
        action->setEnabled(m_frame.IsCommandEnabled(id));
        if (action->isCheckable())
            action->setChecked(m_frame.IsCommandChecked(id));
    }
    UpdateFrameTitle();
}

void CMainFrameWindow::ScrollParamViewHome()
{
    m_paramView->horizontalScrollBar()->setValue(0);
    m_paramView->verticalScrollBar()->setValue(0);
}

void CMainFrameWindow::ActivatePane(int direction)
{
    const QList<QWidget*> panes = {m_caption, m_groupView, m_paramView};
    int at = static_cast<int>(panes.indexOf(focusWidget()));
    at = (at + direction + static_cast<int>(panes.size())) % static_cast<int>(panes.size());
    panes.at(at)->setFocus(Qt::OtherFocusReason);
}

void CMainFrameWindow::RunAboutDialog()
{
    CAboutDlg dialog(m_app != nullptr ? m_app->GetAppName() : QString(),
                     m_app != nullptr ? m_app->VersionText() : QString(), this);
    dialog.DoModal();
}

void CMainFrameWindow::RunProgramSettings()
{
    if (m_runSettings)
        m_runSettings();
}

void CMainFrameWindow::RunPrintSetup()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

void CMainFrameWindow::RunQuickHelp()
{
    CQuickHelpDlg dialog(this);
    dialog.DoModal();
}

std::string CMainFrameWindow::ChooseFileToOpen()
{
    return QFileDialog::getOpenFileName(this, QStringLiteral("Open")).toStdString();
}

void CMainFrameWindow::EndParamEdit()
{
    m_paramView->EndEdit();
}

void CMainFrameWindow::CloseWindow()
{
    close();
}

void CMainFrameWindow::closeEvent(QCloseEvent* event)
{
    m_frame.DestroyWindow();
    QMainWindow::closeEvent(event);
}

bool CMainFrameWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The mouse wheel scrolls the parameter pane wherever the pointer is over the panes around it.
    if (event->type() == QEvent::Wheel && m_frame.ViewMode() == CMainFrame::kViewParameters) {
        m_paramView->setFocus(Qt::MouseFocusReason);
        QCoreApplication::sendEvent(m_paramView->viewport(), event);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
