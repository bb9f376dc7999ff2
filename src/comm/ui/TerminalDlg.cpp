/*
 * Connects a CTerminalSession to an edit, a history list and a close button. The session drives
 * the widgets through the View callbacks set in the constructor, while typing, history choices and
 * Ctrl+R go back to it as calls. Since both directions touch the same widgets, m_settingText and a
 * signal blocker keep the session's own updates from returning as user input. OnInitDialog opens
 * the session before the window is placed and laid out.
 */
#include "comm/ui/TerminalDlg.h"

#include <QFont>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kPlacementInset = 20;
constexpr int kHistoryMaxWidth = 130;
constexpr int kBottomSpace = 30;
constexpr int kButtonHeight = 26;

// The edit shows line feeds only.
QString DisplayOf(const QString& text)
{
    QString shown = text;
    shown.remove(u'\r');
    return shown;
}

// Undoes DisplayOf as long as the session's text has CR only directly before LF; a lone CR is lost
// on the way through the edit.
QString TerminalOf(const QString& shown)
{
    QString text = shown;
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// The place in `text` of the character shown at `displayPos`.
qsizetype TextPositionOf(const QString& text, qsizetype displayPos)
{
    // Counts the characters other than CR until displayPos is reached. In "ab\r\ncd" the shown
    // position 3 is 'c': a, b and the line feed count as 0 to 2, the CR is skipped, and index 4 is
    // returned. A position past the last shown character gives the text's size.
    qsizetype shown = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r')
            continue;
        if (shown == displayPos)
            return i;
        ++shown;
    }
    return text.size();
}

} // namespace

CTerminalDlg::CTerminalDlg(CTerminalSession& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setProperty("templateId", kTemplateId);
    setFont(QFont("Arial"));
    m_edit = new QPlainTextEdit(this);
    m_edit->setProperty("controlId", kEditId);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->installEventFilter(this);
    m_history = new QListWidget(this);
    m_history->setProperty("controlId", kHistoryId);
    m_close = new QPushButton(QStringLiteral("Close Window"), this);
    m_close->setProperty("controlId", kCloseId);
    // Push buttons in a QDialog are auto-default, so without this Enter could press Close Window.
    m_close->setAutoDefault(false);

    connect(m_edit, &QPlainTextEdit::textChanged, this, &CTerminalDlg::OnEditChange);
    connect(m_history, &QListWidget::itemSelectionChanged, this, &CTerminalDlg::OnSelectHistory);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    CTerminalSession::View view;
    view.textChanged = [this] { ShowText(); };
    view.caretToEnd = [this] { MoveCaretToEnd(); };
    view.titleChanged = [this] { setWindowTitle(m_session.Title()); };
    view.historyChanged = [this] { ShowHistory(); };
    view.ended = [this] { accept(); };
    m_session.SetView(std::move(view));
}

CTerminalDlg::~CTerminalDlg()
{
    // Close runs while the view is still set and the child widgets still exist, so callbacks it
    // makes find them. The view is cleared afterwards because its callbacks capture this.
    m_session.Close();
    m_session.SetView({});
}

int CTerminalDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

QWidget* CTerminalDlg::Control(int id) const
{
    switch (id) {
    case kEditId: return m_edit;
    case kHistoryId: return m_history;
    case kCloseId: return m_close;
    default: return nullptr;
    }
}

void CTerminalDlg::OnInitDialog()
{
    m_session.Open();
    PlaceOverParent();
    Layout();
    // Text shown while the session opened leaves the caret at the end; the window starts at the
    // top instead.
    m_edit->moveCursor(QTextCursor::Start);
}

void CTerminalDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_session.SetShown(true);
}

void CTerminalDlg::hideEvent(QHideEvent* event)
{
    m_session.SetShown(false);
    QDialog::hideEvent(event);
}

// Insets the parent window's rectangle by 20 on each side, then caps it at 800 by 600, keeping the
// top left corner. A parent of 1000 by 500 at (100, 100) gives 800 by 460 at (120, 120). A side of
// 40 or less is not inset, as nothing would remain of it.
void CTerminalDlg::PlaceOverParent()
{
    const QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QRect place(0, 0, kDefaultWidth, kDefaultHeight);
    if (main != nullptr) {
        place = main->isMaximized() ? main->frameGeometry() : main->normalGeometry();
        if (place.isEmpty())
            place = main->geometry();
    }
    if (place.width() > 2 * kPlacementInset)
        place.adjust(kPlacementInset, 0, -kPlacementInset, 0);
    if (place.height() > 2 * kPlacementInset)
        place.adjust(0, kPlacementInset, 0, -kPlacementInset);
    place.setWidth(std::min(place.width(), kDefaultWidth));
    place.setHeight(std::min(place.height(), kDefaultHeight));
    setWindowState(Qt::WindowNoState);
    setGeometry(place);
}

// At 800 by 600 the history gets 130 (a quarter would be 200), the edit 670 by 570, and the button
// starts at 574, leaving a gap of 4.
void CTerminalDlg::Layout()
{
    const int width = this->width();
    const int height = this->height();
    const int historyWidth = std::min(width / 4, kHistoryMaxWidth);
    const int top = std::max(0, height - kBottomSpace);
    m_edit->setGeometry(0, 0, width - historyWidth, top);
    m_history->setGeometry(width - historyWidth, 0, historyWidth, top);
    m_close->setGeometry(0, height - kButtonHeight, width, kButtonHeight);
}

void CTerminalDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

bool CTerminalDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifier is tested as a bit, so Ctrl+Shift+R counts too. Returning true keeps the
        // key from the edit.
        if (key->key() == Qt::Key_R && (key->modifiers() & Qt::ControlModifier)) {
            m_session.RecallLastCommand();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CTerminalDlg::ShowText()
{
    // setPlainText emits textChanged before it returns; the flag makes OnEditChange ignore it.
    m_settingText = true;
    m_edit->setPlainText(DisplayOf(m_session.TerminalText()));
    m_settingText = false;
    MoveCaretToEnd();
}

void CTerminalDlg::ShowHistory()
{
    const QSignalBlocker quiet(m_history);
    m_history->clear();
    for (const QString& entry : m_session.History())
        m_history->addItem(entry);
}

void CTerminalDlg::MoveCaretToEnd()
{
    m_edit->moveCursor(QTextCursor::End);
}

void CTerminalDlg::OnEditChange()
{
    if (m_settingText)
        return;
    // This fires OnSelectHistory, which returns at once on the empty selection.
    m_history->clearSelection();
    const QString text = TerminalOf(m_edit->toPlainText());
    m_session.OnEditChange(text, TextPositionOf(text, m_edit->textCursor().position()));
}

void CTerminalDlg::OnSelectHistory()
{
    const QList<QListWidgetItem*> selected = m_history->selectedItems();
    if (selected.isEmpty() || !m_session.SelectHistory(m_history->row(selected.front())))
        return;
    // With the entry deselected, choosing it again changes the selection and so is reported again.
    // If the session refuses the choice, the selection stays.
    m_history->clearSelection();
    m_edit->setFocus();
}
