/*
 * Shows a parameter page in a scrolling widget and turns input into actions on it. m_core draws
 * the page into the bitmap m_page, which is then copied to the viewport, and it also finds what a
 * mouse position hits. Act carries out the result of a click, often by opening the in-place
 * editor: m_editor holds its logic, while this widget owns its edit box and list and passes their
 * events on. m_core works with the scroll position and client size that SyncViewState copies in,
 * so that call comes before painting and hit tests.
 */
#include "app/view/ui/ParamView.h"

#include "app/view/PageScroll.h"
#include "app/view/ui/EditorList.h"
#include "model/ModelMessage.h"
#include "model/ParamGroup.h"
#include "platform/PainterCanvas.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <memory>

namespace {

// The sheets of a printer job, drawn through one painter.
class CPrinterTarget : public IPrintTarget {
public:
    explicit CPrinterTarget(QPrinter& printer) : m_printer(printer) {}

    // Canvas is valid only after this has returned true, since the canvas needs a painter that is
    // already active.
    bool Begin()
    {
        if (!m_painter.begin(&m_printer))
            return false;
        m_canvas = std::make_unique<platform::CPainterCanvas>(m_painter);
        m_canvas->SetBkMode(platform::BkMode::Transparent);
        return true;
    }
    void End()
    {
        // The canvas draws through the painter, so it goes before the painter ends.
        m_canvas.reset();
        m_painter.end();
    }

    platform::CCanvas& Canvas() override { return *m_canvas; }
    platform::Size Resolution() const override
    {
        // The printable area in printer pixels, without the margins, rather than the whole sheet.
        const QRect sheet = m_printer.pageLayout().paintRectPixels(m_printer.resolution());
        return {sheet.width(), sheet.height()};
    }
    bool NewPage() override { return m_printer.newPage(); }

private:
    QPrinter& m_printer;
    QPainter m_painter;
    // Declared after the painter and thus destroyed before it, even when End was not reached.
    std::unique_ptr<platform::CPainterCanvas> m_canvas;
};

// The key flags of a release that the page leaves alone: exactly one of these held.
bool IsIgnoredRelease(const QMouseEvent& event)
{
    // Shift alone gives 1 and the release is ignored; a plain release gives 0 and Shift with Ctrl
    // gives 2, and both of these pass as clicks.
    const int held = (event.buttons().testFlag(Qt::RightButton) ? 1 : 0) +
                     (event.buttons().testFlag(Qt::MiddleButton) ? 1 : 0) +
                     (event.modifiers().testFlag(Qt::ShiftModifier) ? 1 : 0) +
                     (event.modifiers().testFlag(Qt::ControlModifier) ? 1 : 0);
    return held == 1;
}

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

CParamView::CParamView(QWidget* parent)
    : QAbstractScrollArea(parent), m_page(CParamViewCore::kBitmapWidth, CParamViewCore::kBitmapHeight)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and the mimic page could not
    // follow the hover.
    viewport()->setMouseTracking(true);
    // Starting a running timer restarts it, so several paints that ask for another drawing end in
    // one update after the pause.
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(kRedrawPauseMs);
    connect(&m_redraw, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    PageViewState& view = m_core.View();
    view.requestFlaggedGroupsRead = [this] { Q_EMIT flaggedGroupsReadRequested(); };
    // Before the first drawing the page is as large as the bitmap.
    view.pageWidth = CParamViewCore::kBitmapWidth;
    view.pageHeight = CParamViewCore::kBitmapHeight;
    UpdateScrollRanges();
    CreateEditors();
    // The editor logic drives the controls through this object, so they have to exist by now.
    m_editor.SetControls(this);
    shell::IPageEditor::SetCurrent(this);
}

CParamView::~CParamView()
{
    // Another view may have registered itself since; its entry must stay.
    if (&shell::IPageEditor::Current() == this)
        shell::IPageEditor::SetCurrent(nullptr);
    // The controls outlive the editor logic (the base class deletes them): they tell it nothing more.
    for (QWidget* control : {static_cast<QWidget*>(m_editBox), static_cast<QWidget*>(m_list)}) {
        control->removeEventFilter(this);
        control->disconnect(this);
    }
    // Detaches the logic from the controls before the members and the base class go.
    m_editor.SetControls(nullptr);
}

void CParamView::CreateEditors()
{
    m_editBox = new QLineEdit(viewport());
    m_editBox->setMaxLength(CParamViewEditor::kMaxEditChars);
    m_editBox->setAlignment(Qt::AlignCenter);
    m_editBox->hide();
    m_editBox->installEventFilter(this);
    // textEdited leaves out setText, so filling the box in ShowEditBox does not count as typing.
    connect(m_editBox, &QLineEdit::textEdited, this, [this](const QString& text) { m_editor.OnEditChange(text.toStdU16String()); });

    m_list = new CEditorList(viewport());
    m_list->setMaxVisibleItems(12);
    m_list->hide();
    m_list->installEventFilter(this);
    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int index) { m_editor.OnListSelChange(index); });
    connect(m_list, &CEditorList::closedUp, this, [this] { m_editor.OnListCloseUp(); });
}

// Sees the events of the two editor controls before they do. Enter and Escape go to the editor
// logic, and its answer decides whether the key stops here: true swallows it, false lets the
// control have it. A lost focus is reported and then passed on, so that the control can finish its
// own handling.
bool CParamView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_editBox && watched != m_list)
        return QAbstractScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (IsEnterKey(key))
            return m_editor.OnKeyEnter();
        if (key == Qt::Key_Escape)
            return m_editor.OnKeyEscape();
    } else if (event->type() == QEvent::FocusOut) {
        // The list's own popup takes the focus for a while: the list is still being used.
        const bool toPopup = static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason ||
                             (watched == m_list && m_list->view()->isVisible());
        if (!toPopup) {
            if (watched == m_editBox)
                m_editor.OnEditKillFocus();
            else
                m_editor.OnListKillFocus();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

int CParamView::EditFontHeight() const
{
    return m_editBox->fontMetrics().height();
}

void CParamView::ShowEditBox(const EditorRect& place, const std::u16string& text)
{
    // The edit box and the list share the cell, so showing one hides the other.
    m_list->hide();
    m_editBox->setGeometry(place.x, place.y, place.width, place.height);
    m_editBox->setText(QString::fromStdU16String(text));
    m_editBox->setModified(false);
    // With the whole text selected, the first key typed replaces the old value.
    m_editBox->selectAll();
    m_editBox->show();
    m_editBox->raise();
    m_editBox->setFocus(Qt::OtherFocusReason);
}

void CParamView::ReplaceEditText(const std::u16string& text)
{
    // setText would drop the undo history and mark the text as unmodified.
    m_editBox->clear();
    m_editBox->insert(QString::fromStdU16String(text));
    m_editBox->setModified(true);
}

void CParamView::ShowList(const EditorRect& place, const std::vector<std::u16string>& entries, int selected)
{
    m_editBox->hide();
    {
        // Clearing, adding the first entry and setting the index each change the current index.
        // Unblocked, these would reach OnListSelChange as choices of the user. The block ends
        // before the list is shown, so real choices get through.
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (const std::u16string& entry : entries)
            m_list->addItem(QString::fromStdU16String(entry));
        m_list->setCurrentIndex(selected);
    }
    m_list->setGeometry(place.x, place.y, place.width, place.height);
    m_list->show();
    m_list->raise();
    m_list->setFocus(Qt::OtherFocusReason);
}

void CParamView::SelectListEntry(int index)
{
    // The editor logic asks for this itself, so it must not come back to it as a new choice.
    const QSignalBlocker quiet(m_list);
    m_list->setCurrentIndex(index);
}

void CParamView::HideEditors()
{
    // Read before anything is hidden, because a hidden control loses the focus. Without the
    // hand-over at the end, the keys could go to some other widget.
    const bool hadFocus = m_editBox->hasFocus() || m_list->hasFocus();
    // The list reports its close-up through a zero timer, so OnListCloseUp arrives after both
    // controls are hidden.
    if (m_list->view()->isVisible())
        m_list->hidePopup();
    m_editBox->hide();
    m_list->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void CParamView::Repaint()
{
    viewport()->update();
}

void CParamView::SetDocument(IParamViewDocument* document)
{
    // The edit ends while its document is still the current one.
    EndEdit();
    m_core.SetDocument(document);
    viewport()->update();
}

void CParamView::ResetState()
{
    // The editor and the drag are stopped first, as both refer to the page that the core then
    // resets.
    m_editor.EndEdit();
    m_editor.SetDisplayItem(nullptr);
    m_drag.End();
    m_core.ResetState();
}

// Copies the bars' positions and the viewport size into the core's state. Mouse positions are
// relative to the viewport, so with an outdated scroll position a click would hit the wrong place
// on the page.
void CParamView::SyncViewState()
{
    PageViewState& view = m_core.View();
    view.scroll = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
    view.client = {0, 0, viewport()->width(), viewport()->height()};
}

// Fits the bars to the page size last reported by the core. It runs after a resize and after a
// paint that changed the extent. Narrowing a range can move a bar's value, which scrolls the view
// and ends an edit.
void CParamView::UpdateScrollRanges()
{
    const PageViewState& view = m_core.View();
    const QSize client = viewport()->size();
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    across->setRange(0, PageScroll::MaxPosition(view.pageWidth, client.width()));
    down->setRange(0, PageScroll::MaxPosition(view.pageHeight, client.height()));
    across->setPageStep(client.width());
    down->setPageStep(client.height());
    // A viewport 800 wide steps by 80; one of 7 pixels would give 0, so the step is at least 1.
    across->setSingleStep(std::max(1, client.width() / 10));
    down->setSingleStep(std::max(1, client.height() / 10));
}

void CParamView::paintEvent(QPaintEvent* event)
{
    // Comes first because the core draws the part of the page that the scroll position and client
    // size select.
    SyncViewState();
    const QRect area = event->rect().intersected(QRect(0, 0, m_page.Width(), m_page.Height()));
    // QRect::right() is the last pixel inside, while the clip's end lies one past it: an area 100
    // wide from 0 has right() 99 and clip end 100.
    const platform::Rect clip{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    CParamViewCore::PaintResult result;
    {
        // The block ends the painter on the bitmap before the bitmap is copied to the screen.
        platform::CPainterCanvas memory(m_page);
        memory.SetBkMode(platform::BkMode::Transparent);
        result = m_core.Paint(memory, clip);
    }
    QPainter screen(viewport());
    screen.drawImage(area, m_page.Image(), area);
    // The page's real size is known only after the core has drawn it.
    if (result.extentChanged)
        UpdateScrollRanges();
    if (result.drawAgain)
        m_redraw.start();
    ShowReportsAfterPaint();
}

void CParamView::ShowReportsAfterPaint()
{
    // Taking the reports out keeps the next paint from showing them again.
    std::vector<std::string> reports = m_core.View().TakeReports();
    if (reports.empty())
        return;
    // Out of this paint: a message box here would paint the page again beneath itself.
    QTimer::singleShot(0, this, [reports = std::move(reports)] {
        for (const std::string& text : reports)
            ShowModelMessage(text);
    });
}

void CParamView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void CParamView::scrollContentsBy(int, int)
{
    // The editor sits at a fixed place in the viewport, so after a scroll it would lie over the
    // wrong cell.
    EndEdit();
    viewport()->update();
}

// The right button starts a drag, unless an edit is open. The left button acts here just on the
// logic and mimic pages, where a press can begin a movement; the other pages wait for the release.
void CParamView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (!IsEditing())
            m_drag.Begin(horizontalScrollBar()->value(), verticalScrollBar()->value(), at.x(), at.y());
        return;
    }
    if (event->button() != Qt::LeftButton || m_core.GetCurrentGroup() == nullptr)
        return;
    if (IParamViewDocument* document = m_core.GetDocument())
        document->TouchUserActivity();
    switch (RouteButtonDown(m_core.View().pageKind)) {
    case PageRoute::Logic:
        EndEdit();
        SyncViewState();
        m_core.LogicButtonDown({at.x(), at.y()});
        viewport()->update();
        break;
    case PageRoute::Mimic:
        EndEdit();
        SyncViewState();
        Act(m_core.MimicButtonDown({at.x(), at.y()}));
        viewport()->update();
        break;
    default:
        break;
    }
}

void CParamView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        m_drag.End();
        return;
    }
    if (event->button() == Qt::LeftButton)
        LeftButtonUp(event);
}

// Sends a left click to the core's handler for the page kind. The cases differ in whether an open
// edit is ended, whether the hit test's result asks for a repaint and whether user activity is
// noted. A new page kind needs a route, and SyncViewState before its hit test.
void CParamView::LeftButtonUp(QMouseEvent* event)
{
    if (IsIgnoredRelease(*event))
        return;
    m_core.SetBusy(true);
    const QPoint at = event->position().toPoint();
    const PageRoute route = RouteButtonUp(m_core.View().pageKind);
    switch (route) {
    case PageRoute::Nothing:
        m_core.SetBusy(false);
        return;
    case PageRoute::Mimic:
        // While an editor is open the release belongs to it, and the view stays busy.
        if (IsEditing())
            return;
        SyncViewState();
        if (m_core.MimicButtonUp({at.x(), at.y()}))
            viewport()->update();
        m_core.SetBusy(false);
        return;
    case PageRoute::MatrixOutputs:
    case PageRoute::MatrixBits:
    case PageRoute::MatrixSixteen:
        EndEdit();
        SyncViewState();
        // A changed cell redraws the page, and with it a column head whose in-use state moved.
        if (m_core.MatrixPageClick({at.x(), at.y()}))
            viewport()->update();
        if (IParamViewDocument* document = m_core.GetDocument())
            document->TouchUserActivity();
        return;
    case PageRoute::Logic:
        SyncViewState();
        m_core.LogicButtonUp({at.x(), at.y()});
        m_core.SetBusy(false);
        viewport()->update();
        if (IParamViewDocument* document = m_core.GetDocument())
            document->TouchUserActivity();
        return;
    case PageRoute::Iec103:
        EndEdit();
        SyncViewState();
        m_core.Iec103Click({at.x(), at.y()});
        m_core.SetBusy(false);
        viewport()->update();
        return;
    case PageRoute::ArcUnits:
        // Its row table holds the unit rows, so the plain rows' click does not apply.
        EndEdit();
        SyncViewState();
        m_core.ArcUnitClick({at.x(), at.y()});
        m_core.SetBusy(false);
        viewport()->update();
        return;
    case PageRoute::Plain:
        break;
    }
    // Act may open the editor for the clicked cell, so the old edit has to end before that and not
    // after.
    EndEdit();
    SyncViewState();
    Act(m_core.PlainClick({at.x(), at.y()}));
    if (IParamViewDocument* document = m_core.GetDocument())
        document->TouchUserActivity();
}

// Carries out what a click on a plain or mimic page asked for. The core only describes the action;
// signals and the editor are handled here.
void CParamView::Act(const PageClick& click)
{
    switch (click.kind) {
    case PageClick::Kind::Nothing:
        break;
    case PageClick::Kind::OpenManual:
        Q_EMIT manualRequested(click.item);
        break;
    case PageClick::Kind::DisplayItem:
        // It opened the editor itself (IPageEditor); Enter asks it for the next cell.
        m_editor.SetDisplayItem(click.displayItem);
        if (click.writeChangedSilently)
            Q_EMIT silentWriteRequested();
        viewport()->update();
        break;
    case PageClick::Kind::BeginEdit:
        // Clears the item of an earlier click, which Enter would otherwise still ask for its next
        // cell.
        m_editor.SetDisplayItem(nullptr);
        BeginEdit(click.group, click.item, click.element, click.editorRightX, click.editorTopY, -1);
        break;
    }
}

void CParamView::mouseMoveEvent(QMouseEvent* event)
{
    // While an edit is open the page neither drags nor follows the hover.
    if (IsEditing())
        return;
    // Compares the whole button set: with the left button held as well, the drag pauses.
    if (event->buttons() == Qt::RightButton && m_drag.IsActive()) {
        const QPoint at = event->position().toPoint();
        const PageViewState& view = m_core.View();
        // Move leaves h or v as it is when that axis has no bar, so both need the current values
        // first; setting an unchanged value then does nothing.
        int h = horizontalScrollBar()->value();
        int v = verticalScrollBar()->value();
        m_drag.Move(at.x(), at.y(), view.pageWidth, view.pageHeight, viewport()->width(), viewport()->height(), h, v);
        horizontalScrollBar()->setValue(h);
        verticalScrollBar()->setValue(v);
        viewport()->update();
    }
    if (RouteMouseMove(m_core.View().pageKind) == PageRoute::Mimic) {
        SyncViewState();
        const QPoint at = event->position().toPoint();
        // Only a changed hover or dragged element is drawn again.
        if (m_core.MimicMouseMove({at.x(), at.y()}))
            viewport()->update();
    }
    if (RouteMouseMove(m_core.View().pageKind) == PageRoute::Logic && event->buttons() == Qt::LeftButton) {
        SyncViewState();
        const QPoint at = event->position().toPoint();
        if (m_core.LogicMouseMove({at.x(), at.y()}))
            viewport()->update();
    }
}

void CParamView::wheelEvent(QWheelEvent* event)
{
    const PageViewState& view = m_core.View();
    QScrollBar* down = verticalScrollBar();
    // The wheel moves the page vertically, and a changed value closes an open edit through
    // scrollContentsBy.
    down->setValue(PageScroll::AfterWheel(down->value(), event->angleDelta().y(), view.pageHeight,
                                          viewport()->height()));
    viewport()->update();
    // An accepted event does not go on to the parent widget.
    event->accept();
}

void CParamView::keyPressEvent(QKeyEvent* event)
{
    // The editor has the first say on Enter and Escape; when it declines, the key goes through the
    // rest of the handler.
    if ((IsEnterKey(event->key()) && m_editor.OnKeyEnter()) ||
        (event->key() == Qt::Key_Escape && m_editor.OnKeyEscape()))
        return;
    if (event->key() == Qt::Key_F1) {
        Q_EMIT helpContextRequested(kHelpContext);
        return;
    }
    // With no edit open, arrows are offered to the group list. Without a callback, or when it
    // returns false, they scroll the page.
    if (IsArrowKey(event->key()) && !IsEditing() && m_groupListKeys && m_groupListKeys(event->key()))
        return;
    QAbstractScrollArea::keyPressEvent(event);
    viewport()->update();
}

void CParamView::BeginEdit(CParamGroup* group, CParameter* item, int element, int rightX, int topY, int width)
{
    // Listeners hear of the edit before the editor opens, and also when the editor then declines.
    Q_EMIT editRequested(item, element, rightX, topY);
    m_editor.BeginEdit(group, item, element, rightX, topY, width);
}

void CParamView::BeginEdit(CParameter& item, int element, int rightX, int topY, int width)
{
    // A caller that has just the parameter passes no group.
    BeginEdit(nullptr, &item, element, rightX, topY, width);
}

// Returns -1 when the printer could not be started, otherwise the core's sheet count.
// m_drawCaption goes along so that the core can have the header drawn on the sheets.
int CParamView::PrintPages(QPrinter& printer)
{
    CPrinterTarget target(printer);
    if (!target.Begin())
        return -1;
    const int sheets = m_core.PrintCurrentGroup(target, m_drawCaption);
    target.End();
    // The same core serves the screen, so the viewport is drawn afresh once the job is over.
    viewport()->update();
    return sheets;
}

void CParamView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A cancelled dialog has already returned silently; a negative result means the job did not
    // start, and a count of 0 is no error.
    if (PrintPages(printer) < 0)
        QMessageBox::warning(this, QString(), QStringLiteral("Could not start print job."));
}
