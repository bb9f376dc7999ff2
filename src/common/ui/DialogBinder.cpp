/*
 * Ties the widgets of a window to the controls of a CDialogModel by their "controlId" property.
 * User acts go from the Qt signals to the model, and the model's state comes back through its
 * change listener, OnChanged and Refresh. Widgets therefore show what the model holds, not what
 * the user tried. Refresh runs often, so Show and ShowWindowState compare revisions or remembered
 * values to leave alone what has not changed.
 */
#include "common/ui/DialogBinder.h"

#include "common/QtText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// The most an edit takes when the object sets no limit (Qt's own default).
constexpr int kUnlimitedEdit = 32767;

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

std::u16string ToU16(const QString& text)
{
    return text.toStdU16String();
}

} // namespace

CDialogBinder::CDialogBinder(CDialogModel& model, QWidget& window) : m_model(model), m_window(window) {}

CDialogBinder::~CDialogBinder()
{
    // The listener holds a pointer to this binder and would be called on a destroyed object. The
    // model must still be alive at this point.
    m_model.SetChangeListener({});
}

DialogRect CDialogBinder::ToDialogRect(const QRect& rect)
{
    // QRect::right() is left + width - 1, while DialogRect ends one past the last pixel: left 10
    // and width 100 give right 110.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRect CDialogBinder::ToQRect(const DialogRect& rect)
{
    // A rectangle whose right or bottom lies before its left or top becomes empty instead of
    // getting a negative size.
    return QRect(rect.left, rect.top, std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
}

void CDialogBinder::Bind()
{
    for (QWidget* child : m_window.findChildren<QWidget*>()) {
        bool ok = false;
        const int id = child->property("controlId").toInt(&ok);
        // Children without the property, or with an id the model does not know, stay unbound. If
        // two children carry the same id, the first one found keeps it.
        if (ok && m_model.ControlState(id) != nullptr && m_widgets.count(id) == 0) {
            m_widgets[id] = child;
            Connect(id, child);
        }
    }
    m_model.SetChangeListener([this] { OnChanged(); });
}

QWidget* CDialogBinder::Widget(int id) const
{
    const auto it = m_widgets.find(id);
    return it == m_widgets.end() ? nullptr : it->second;
}

void CDialogBinder::Connect(int id, QWidget* widget)
{
    // A refused act (the object is busy, the control disabled) is undone by showing the state again.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // textEdited fires for typing only, not for setText, so text put in by Show does not come
        // back as typed.
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            NoteWindowRect();
            if (!m_model.UserType(id, ToU16(text)))
                Refresh();
        });
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        connect(list, &QComboBox::activated, this, [this, id](int index) {
            NoteWindowRect();
            if (!m_model.UserSelect(id, index))
                Refresh();
        });
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        // valueChanged also fires when the program moves the slider; the signal blocker in Show
        // keeps such moves from reaching the model.
        connect(slider, &QSlider::valueChanged, this, [this, id](int position) {
            NoteWindowRect();
            if (!m_model.UserScroll(id, position))
                Refresh();
        });
    } else if (auto* box = qobject_cast<QListWidget*>(widget)) {
        ConnectListBox(id, box);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            NoteWindowRect();
            m_model.UserClick(id);
            // A button that shows a check shows the object's, not the one Qt toggled.
            Refresh();
        });
    }
}

// A list box: the rows the user selects go to the object, several at once where it allows them.
void CDialogBinder::ConnectListBox(int id, QListWidget* box)
{
    connect(box, &QListWidget::itemSelectionChanged, this, [this, id, box] {
        NoteWindowRect();
        std::vector<int> rows;
        for (const QModelIndex& index : box->selectionModel()->selectedRows())
            rows.push_back(index.row());
        const DialogControl* control = m_model.ControlState(id);
        bool taken = false;
        // With several rows allowed, an empty selection is passed on as well. A single-choice list
        // reports only a chosen row; clearing it is not taken, and Refresh restores the model's
        // row.
        if (control != nullptr && control->multiSelect)
            taken = m_model.UserSelectMany(id, std::move(rows));
        else if (!rows.empty())
            taken = m_model.UserSelect(id, rows.front());
        if (!taken)
            Refresh();
    });
}

void CDialogBinder::ShowListBox(const DialogControl& control, QListWidget& box)
{
    QStringList items;
    for (const std::u16string& item : control.items)
        items.push_back(ToQString(item));
    QStringList current;
    for (int i = 0; i < box.count(); ++i)
        current.push_back(box.item(i)->text());
    // Refilling drops the selection and the scroll position, so it is done only when the texts
    // differ.
    if (current != items) {
        box.clear();
        box.addItems(items);
    }
    std::vector<int> selected = control.selections;
    if (!control.multiSelect) {
        selected.clear();
        if (control.selection >= 0)
            selected.push_back(control.selection);
    }
    // The binary search needs control.selections in ascending order. Show has blocked the list's
    // signals, so these changes are not reported as user selections.
    for (int i = 0; i < box.count(); ++i)
        box.item(i)->setSelected(std::binary_search(selected.begin(), selected.end(), i));
}

// Called ahead of each user act, so the model already has the current outer frame of the window
// when it handles the act.
void CDialogBinder::NoteWindowRect()
{
    m_model.SetWindowRect(ToDialogRect(m_window.frameGeometry()));
}

void CDialogBinder::OnChanged()
{
    Refresh();
    if (m_model.IsEnded() && !m_endReported) {
        // Set before the callback runs, so a change made during it cannot report the end again.
        // The last state has been shown by then.
        m_endReported = true;
        if (m_ended)
            m_ended(m_model.Result());
    }
}

void CDialogBinder::Refresh()
{
    // Showing a state never reports an act back; a nested change waits for the outer refresh.
    if (m_refreshing)
        return;
    m_refreshing = true;
    for (const auto& [id, widget] : m_widgets) {
        if (const DialogControl* control = m_model.ControlState(id))
            Show(id, *control, widget);
    }
    ShowWindowState();
    m_refreshing = false;
}

void CDialogBinder::Show(int id, const DialogControl& control, QWidget* widget)
{
    // Without this, setting values below would raise the same signals as the user's acts and send
    // them back to the model.
    const QSignalBlocker blocker(widget);
    const auto shown = m_shownTexts.find(id);
    const bool newText = shown == m_shownTexts.end() || shown->second != control.textRevision;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Typing is the user's own text, already in the object: only the object's texts are shown.
        if (newText || ToU16(edit->text()) != control.text)
            edit->setText(ToQString(control.text));
        edit->setReadOnly(control.readOnly);
        edit->setEchoMode(control.password ? QLineEdit::Password : QLineEdit::Normal);
        edit->setMaxLength(control.maxLength > 0 ? control.maxLength : kUnlimitedEdit);
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        for (const std::u16string& item : control.items)
            items.push_back(ToQString(item));
        QStringList current;
        for (int i = 0; i < list->count(); ++i)
            current.push_back(list->itemText(i));
        if (current != items) {
            list->clear();
            list->addItems(items);
        }
        // A selection outside the list, such as 3 with three items, shows as no choice.
        list->setCurrentIndex(control.selection >= 0 && control.selection < list->count() ? control.selection : -1);
    } else if (auto* box = qobject_cast<QListWidget*>(widget)) {
        ShowListBox(control, *box);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // While the revision is 0 the button keeps the text it already has; labels follow the same
        // rule.
        if (newText && control.textRevision > 0)
            button->setText(ToQString(control.text));
        if (button->isCheckable())
            button->setChecked(control.checked);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (newText && control.textRevision > 0)
            label->setText(ToQString(control.text));
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        slider->setRange(control.low, std::max(control.low, control.high));
        slider->setValue(control.position);
    } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        bar->setRange(control.low, std::max(control.low, control.high));
        // QProgressBar ignores a value outside its range, so the position is clamped first. The
        // upper bound is raised to at least `low`, as std::clamp requires: low 5 and high 0 give
        // the range 5 to 5.
        bar->setValue(std::clamp(control.position, control.low, std::max(control.low, control.high)));
    }
    // Recorded for every kind of widget, so the next refresh treats this text as already shown.
    m_shownTexts[id] = control.textRevision;
    widget->setEnabled(control.enabled);
    widget->setVisible(control.visible);
}

void CDialogBinder::ShowWindowState()
{
    if (m_shownCaption != m_model.CaptionRevision()) {
        m_shownCaption = m_model.CaptionRevision();
        m_window.setWindowTitle(ToQString(m_model.Caption()));
    }
    // Focus moves only when the model names another control; otherwise each refresh would pull it
    // back from where the user has gone.
    if (m_model.FocusId() != m_shownFocus) {
        m_shownFocus = m_model.FocusId();
        if (QWidget* focus = Widget(m_shownFocus))
            focus->setFocus();
    }
    if (m_model.IsWaitCursor() != m_waitCursor) {
        m_waitCursor = m_model.IsWaitCursor();
        if (m_waitCursor)
            m_window.setCursor(Qt::WaitCursor);
        else
            m_window.unsetCursor();
    }
    // A placement is applied once per revision, so later refreshes do not undo the user's own
    // moving and resizing.
    if (m_model.PlacementRevision() != m_shownPlacement && m_model.Placement()) {
        m_shownPlacement = m_model.PlacementRevision();
        // The window may now become smaller than its layout would let it.
        if (QLayout* layout = m_window.layout())
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        m_window.setMinimumSize(0, 0);
        const QRect frame = ToQRect(*m_model.Placement());
        // The placement includes the window frame, but resize sets the inner size. If the frame
        // adds 16 by 39, a placement of 400 by 300 leaves 384 by 261; move, in contrast, takes the
        // frame's corner.
        const QSize margins = m_window.frameGeometry().size() - m_window.geometry().size();
        m_window.resize(std::max(1, frame.width() - margins.width()), std::max(1, frame.height() - margins.height()));
        m_window.move(frame.topLeft());
    }
}
