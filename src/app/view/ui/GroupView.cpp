/*
 * Mirrors the rows, selection and caret of the frame's group list logic in a list widget. A
 * selection made by the user goes to the logic, which may alter it, and Sync then shows the
 * result. m_syncing keeps the widget changes made by Sync from coming back as user selections.
 */
#include "app/view/ui/GroupView.h"

#include "app/view/GroupViewCore.h"
#include "app/frame/MainFrame.h"

#include <QKeyEvent>
#include <QScrollBar>

CGroupView::CGroupView(CMainFrame& frame, QWidget* parent) : QListWidget(parent), m_frame(frame)
{
    setObjectName(QStringLiteral("groupList"));
    setProperty("controlId", kListId);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(8);
    setFont(font);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
}

void CGroupView::Sync()
{
    // setSelected and clear can emit itemSelectionChanged, which would feed half-updated rows to
    // the logic.
    m_syncing = true;
    const auto& rows = m_frame.GroupList().Rows();
    // The items are rebuilt only when the number of rows differs; otherwise texts are changed in
    // place.
    if (count() != static_cast<int>(rows.size())) {
        clear();
        for (const auto& row : rows)
            addItem(row.text);
    }
    for (int r = 0; r < count(); ++r) {
        QListWidgetItem* it = item(r);
        const auto& row = rows[static_cast<std::size_t>(r)];
        if (it->text() != row.text)
            it->setText(row.text);
        it->setSelected(row.selected);
    }
    const int caret = m_frame.GroupList().CaretRow();
    // NoUpdate moves the caret alone; the default would also change the selection just set.
    if (caret >= 0 && caret < count())
        setCurrentRow(caret, QItemSelectionModel::NoUpdate);
    m_syncing = false;
    ReportMetrics();
}

void CGroupView::OnSelectionChanged()
{
    if (m_syncing)
        return;
    std::vector<int> selected;
    for (int r = 0; r < count(); ++r) {
        if (item(r)->isSelected())
            selected.push_back(r);
    }
    CGroupViewCore& list = m_frame.GroupList();
    list.SetUserSelection(selected);
    list.OnSelChange();
    Sync();
}

void CGroupView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        CGroupViewCore& list = m_frame.GroupList();
        // The logic computes the horizontal position and the bar follows it, so the base class
        // never sees these two keys.
        list.ScrollLine(event->key() == Qt::Key_Left ? -1 : 1);
        horizontalScrollBar()->setValue(list.ScrollX());
        return;
    }
    case Qt::Key_F1:
        m_frame.SetHelpContext(CMainFrame::kGroupListHelpContext);
        break;
    default:
        break;
    }
    QListWidget::keyPressEvent(event);
}

void CGroupView::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    ReportMetrics();
}

void CGroupView::ReportMetrics()
{
    // An empty list has no row to measure, so the font's height stands in.
    const int itemHeight = count() > 0 ? sizeHintForRow(0) : fontMetrics().height();
    m_frame.GroupList().SetMetrics(itemHeight, viewport()->height());
}
