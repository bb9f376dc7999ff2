/*
 * Mirrors a shared progress state in a modeless window. A change of the state calls the listener
 * on the thread that made it; ScheduleRefresh then queues a single Refresh on the window's own
 * thread, which copies the state into the widgets and appends the log lines not yet shown. In the
 * other direction the buttons call the state's PressStop, PressClose and SaveLog. The listener
 * captures this window, so it has to be cleared before the window goes, as OnClose and the
 * destructor do.
 */
#include "common/ui/ProgressLogView.h"

#include "common/LanguageTable.h"

#include "platform/Profile.h"

#include <QCloseEvent>
#include <QColor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kWidth = 460;
// Written without an alpha byte: QColor ignores it here and makes the colour opaque.
constexpr QRgb kBarColour = 0x3DCD58;
constexpr QRgb kBarBackground = 0x9FA0A4;
constexpr int kHeight = 380;

void SetId(QWidget* w, int id)
{
    w->setProperty("controlId", id);
}

} // namespace

CProgressLogView::CProgressLogView(std::shared_ptr<CProgressLogState> state, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_state(std::move(state))
{
    setProperty("templateId", kTemplateId);
    setModal(false);
    setFixedSize(kWidth, kHeight);
    setFont(QFont("Arial"));

    QFont bold("Arial Unicode");
    bold.setPixelSize(19);
    bold.setWeight(QFont::Bold);
    m_title = new QLabel(this);
    m_title->setFont(bold);
    m_title->setGeometry(40, 8, kWidth - 50, 24);
    m_subTitle = new QLabel(this);
    m_subTitle->setFont(bold);
    m_subTitle->setGeometry(40, 32, kWidth - 50, 24);

    // Style sheets take decimal or "#rrggbb" colours only.
    const QString barStyle = QString("QProgressBar { background: %1; border: 1px solid gray; }"
                                     "QProgressBar::chunk { background: %2; }")
                                 .arg(QColor(kBarBackground).name(), QColor(kBarColour).name());
    m_upper = new QProgressBar(this);
    m_lower = new QProgressBar(this);
    for (QProgressBar* bar : {m_upper, m_lower}) {
        bar->setTextVisible(false);
        bar->setStyleSheet(barStyle);
    }
    m_upper->setGeometry(20, 64, kWidth - 40, 16);
    m_lower->setGeometry(20, 86, kWidth - 40, 10);
    SetId(m_upper, kUpperBarId);
    SetId(m_lower, kLowerBarId);

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The list is 380 - 150 = 230 high and ends at y = 334, 10 pixels above the buttons.
    m_list->setGeometry(20, 104, kWidth - 40, kHeight - 150);
    // Spares the list from measuring every row, which counts when the log grows long.
    m_list->setUniformItemSizes(true);
    SetId(m_list, kLogListId);

    // The order must be that of the state's button numbers: m_buttons is indexed by them, and
    // Refresh copies texts and enabling by the same index.
    const int ids[3] = {kStopId, kSaveId, kCloseId};
    const int x[3] = {20, 170, 320};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(this);
        m_buttons[i]->setGeometry(x[i], kHeight - 36, 120, 26);
        m_buttons[i]->setEnabled(false);
        m_buttons[i]->setAutoDefault(false);
        SetId(m_buttons[i], ids[i]);
    }
    connect(m_buttons[CProgressLogState::kStopButton], &QPushButton::clicked, this, &CProgressLogView::OnStop);
    connect(m_buttons[CProgressLogState::kSaveButton], &QPushButton::clicked, this, &CProgressLogView::OnSave);
    connect(m_buttons[CProgressLogState::kCloseButton], &QPushButton::clicked, this, &CProgressLogView::OnClose);

    // The state may change on any thread; the window follows on its own.
    m_state->SetListener(this, [this] { ScheduleRefresh(); });
    // Read only after the listener is set: a change that falls between the two queues another
    // Refresh instead of being missed.
    Refresh();
    CentreOn(mainWindow);
}

CProgressLogView::~CProgressLogView()
{
    m_state->ClearListener(this);
}

// Centres on the main window's normal geometry, so that a maximised or minimised one counts with
// its restored place; without a main window, on the screen's free area. Around a centre of (800,
// 500) the window goes to (570, 310). With no valid rectangle it is not moved.
void CProgressLogView::CentreOn(QWidget* mainWindow)
{
    QRect around;
    if (mainWindow != nullptr)
        around = mainWindow->normalGeometry().isValid() ? mainWindow->normalGeometry() : mainWindow->geometry();
    else if (const QScreen* screen = this->screen())
        around = screen->availableGeometry();
    if (around.isValid())
        move(around.center().x() - width() / 2, around.center().y() - height() / 2);
}

void CProgressLogView::ScheduleRefresh()
{
    // exchange returns the old value: true means a Refresh is already queued and will read this
    // change too, so a hundred log lines written in one go cost one Refresh.
    if (m_refreshPending.exchange(true))
        return;
    // Called by name: a queued functor would be built on the writer's thread and read on this
    // one behind Qt's own locks, which the thread checker cannot see.
    QMetaObject::invokeMethod(this, "Refresh", Qt::QueuedConnection);
}

void CProgressLogView::Refresh()
{
    // Cleared before the state is read: a change made during the reading then queues another
    // Refresh. Cleared afterwards, that change could stay unseen.
    m_refreshPending.store(false);
    const CProgressLogState::Window w = m_state->WindowState();
    setWindowTitle(w.caption);
    m_title->setText(w.title);
    m_subTitle->setText(w.subTitle);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i]->setText(w.buttonTexts[i]);
        m_buttons[i]->setEnabled(w.buttonEnabled[i]);
    }
    // The range comes first, because a progress bar ignores a value outside its current range.
    m_upper->setRange(w.upper.low, w.upper.high);
    m_upper->setValue(w.upper.pos);
    m_lower->setRange(w.lower.low, w.lower.high);
    m_lower->setValue(w.lower.pos);

    if (w.logGeneration != m_shownGeneration) {
        m_list->clear();
        m_shownLines = 0;
        m_shownGeneration = w.logGeneration;
    }
    // Fetches only what is new: with 10 lines shown and 13 in the log, 3 are added and the count
    // becomes 13.
    const std::vector<CProgressLogState::LogEntry> added = m_state->LogLines(m_shownLines);
    for (const CProgressLogState::LogEntry& e : added) {
        // Given the list as parent, the item appends itself and belongs to the list.
        auto* item = new QListWidgetItem(e.text, m_list);
        if (e.highlight)
            item->setForeground(Qt::red);
    }
    m_shownLines += added.size();
    // Without new lines the list stays where the user scrolled it.
    if (!added.empty())
        m_list->scrollToBottom();
}

QString CProgressLogView::Title() const
{
    return m_title->text();
}

QString CProgressLogView::SubTitle() const
{
    return m_subTitle->text();
}

void CProgressLogView::OnStop()
{
    m_state->PressStop();
}

void CProgressLogView::OnClose()
{
    // The window goes at the next turn of the event loop; until then it is no longer the state's,
    // so that a Create in between gets a window of its own.
    m_closing = true;
    m_state->ClearListener(this);
    // Pressed after the listener is gone, so that this change schedules no refresh of a closing
    // window.
    m_state->PressClose();
    hide();
    // Deletion waits because this runs inside a click of a child button or a close event, which
    // still use the window.
    deleteLater();
}

void CProgressLogView::OnSave()
{
    platform::CProfile* profile = platform::CProfile::Current();
    const QString last = profile ? profile->GetString("Settings", "LogPathName") : QString();
    const QString path = QFileDialog::getSaveFileName(this, QString(), last, "Log Files (*.log);;All Files (*.*)");
    if (path.isEmpty())
        return;
    // Only a name without a suffix gets one: "run" becomes "run.log", while "run.txt" stays.
    QString target = path;
    if (QFileInfo(target).suffix().isEmpty())
        target += ".log";
    if (profile)
        profile->WriteString("Settings", "LogPathName", target);
    m_state->SaveLog(target);
}

void CProgressLogView::closeEvent(QCloseEvent* event)
{
    // The window's close box does what Close Window does, once closing is allowed.
    event->ignore();
    // The button shows the permission as of the last Refresh; while it is disabled, the ignored
    // event leaves the window open.
    if (m_buttons[CProgressLogState::kCloseButton]->isEnabled())
        OnClose();
}

void CProgressLogView::reject()
{
    // Esc does not end a running operation's window; Stop operation does.
}
