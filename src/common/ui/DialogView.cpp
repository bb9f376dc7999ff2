/*
 * Runs a dialog object inside a Qt window: RunModal binds the widgets, opens the object, shows its
 * state and waits until the object has ended. Closing is decided by the object, so reject and
 * accept only pass the act on, and the window goes when the binder's ended handler calls
 * QDialog::done. The widgets of a layout have to exist with their control ids before RunModal
 * binds them.
 */
#include "common/ui/DialogView.h"

#include "common/LanguageTable.h"
#include "common/ui/DialogBinder.h"
#include "common/ui/FindControl.h"
#include "common/ui/WindowTranslation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QPushButton>
#include <QVariant>

namespace {

template <class Widget, class... Args>
Widget* WithId(int id, Args&&... args)
{
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setProperty("controlId", id);
    return widget;
}

} // namespace

CDialogView::CDialogView(CDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_binder(std::make_unique<CDialogBinder>(model, *this))
{
    setProperty("templateId", model.TemplateId());
    setWindowTitle(QString::fromStdU16String(model.Caption()));
    // The qualified call goes past the overridden accept and reject, which would send the end back
    // to the object as a new act of the user.
    m_binder->SetEndedHandler([this](int result) { QDialog::done(result); });
}

// The destructor stands here because unique_ptr needs the complete CDialogBinder to delete it.
CDialogView::~CDialogView() = default;

int CDialogView::RunModal()
{
    m_binder->Bind();
    BeforeOpen();
    m_model.StartModal();
    // The texts have to be shown before the translation: a text shown for the first time
    // afterwards would overwrite the translated one.
    m_binder->Refresh();
    if (const CLanguageTable* table = CLanguageTable::Current())
        TranslateWindow(*table, this);
    // An object that ended while it opened has nothing to wait for.
    if (!m_model.IsEnded())
        exec();
    // exec also returns when something else hides the window; the object is then ended as
    // cancelled, so that the result is that of an ended dialog.
    if (!m_model.IsEnded())
        m_model.EndDialog(CDialogModel::kIdCancel);
    return m_model.Result();
}

QWidget* CDialogView::Control(int id) const
{
    return FindControl(*this, id);
}

void CDialogView::reject()
{
    // The position goes first, so that whatever the close act runs already sees where the window
    // is.
    m_model.SetWindowRect(CDialogBinder::ToDialogRect(frameGeometry()));
    m_model.UserClose();
}

void CDialogView::accept()
{
    m_model.UserClick(CDialogModel::kIdOk);
}

QPushButton* CDialogView::AddButton(int id, const QString& text)
{
    auto* button = WithId<QPushButton>(id, text, this);
    // A push button in a QDialog is auto-default, so Enter would press the focused one; without
    // that, Enter stays with OK.
    button->setAutoDefault(false);
    if (id == CDialogModel::kIdOk)
        button->setDefault(true);
    return button;
}

QCheckBox* CDialogView::AddCheckBox(int id, const QString& text)
{
    return WithId<QCheckBox>(id, text, this);
}

QLineEdit* CDialogView::AddEdit(int id)
{
    return WithId<QLineEdit>(id, this);
}

QComboBox* CDialogView::AddList(int id)
{
    return WithId<QComboBox>(id, this);
}

QLabel* CDialogView::AddLabel(int id, const QString& text)
{
    return WithId<QLabel>(id, text, this);
}

QProgressBar* CDialogView::AddProgressBar(int id)
{
    return WithId<QProgressBar>(id, this);
}

QSlider* CDialogView::AddSlider(int id)
{
    auto* slider = WithId<QSlider>(id, this);
    slider->setOrientation(Qt::Horizontal);
    return slider;
}

QListWidget* CDialogView::AddListBox(int id)
{
    auto* box = WithId<QListWidget>(id, this);
    const DialogControl* control = m_model.ControlState(id);
    box->setSelectionMode(control != nullptr && control->multiSelect ? QAbstractItemView::ExtendedSelection
                                                                     : QAbstractItemView::SingleSelection);
    return box;
}

QString CDialogView::ModelText(int id) const
{
    const DialogControl* control = m_model.ControlState(id);
    return control == nullptr ? QString() : QString::fromStdU16String(control->text);
}

// The row has no parent yet: the caller has to put it into a layout. The first stretch pushes the
// buttons to the right, a second one behind them centres them.
QBoxLayout* CDialogView::AddButtonRow(std::initializer_list<std::pair<int, QString>> buttons, bool centred)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const auto& [id, text] : buttons)
        row->addWidget(AddButton(id, text));
    if (centred)
        row->addStretch();
    return row;
}
