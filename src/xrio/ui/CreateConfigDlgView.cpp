/*
 * Builds the window's controls under the ids of the dialog object and then passes events on: a
 * focus change inside the window goes to the object as a control id, and the object's beep comes
 * back through a handler. The constructor installs that handler and the destructor removes it, so
 * the dialog object must outlive the view.
 */
#include "xrio/ui/CreateConfigDlgView.h"

#include "xrio/CreateConfigDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CCreateConfigDlgView::CCreateConfigDlgView(CCreateConfigDlg& dialog, QWidget* parent)
    : CDialogView(dialog, parent), m_dialog(dialog)
{
    using Dlg = CCreateConfigDlg;
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Device type:"), AddList(Dlg::kIdDeviceType));
    form->addRow(QStringLiteral("Firmware version:"), AddList(Dlg::kIdFirmwareVersion));
    auto* edits = new QHBoxLayout;
    edits->setSpacing(2);
    // The edits take consecutive control ids: position 2 has the id kIdFirstOrderCode + 2, so the
    // ids of the whole run must stay reserved for them.
    for (int i = 0; i < Dlg::kMaxOrderCodePositions; ++i) {
        QLineEdit* edit = AddEdit(Dlg::kIdFirstOrderCode + i);
        const Dlg::EditPlace place = Dlg::OrderCodeEditPlace(i);
        edit->setFixedSize(place.width, place.height);
        edit->setAlignment(Qt::AlignCenter);
        edits->addWidget(edit);
    }
    edits->addStretch();
    form->addRow(QStringLiteral("Order code:"), edits);
    layout->addLayout(form);
    QLabel* options = AddLabel(Dlg::kIdOptionList, QString());
    options->setMinimumHeight(80);
    options->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(options);
    auto* choices = new QFormLayout;
    choices->addRow(QStringLiteral("Application:"), AddList(Dlg::kIdApplication));
    choices->addRow(QStringLiteral("Voltage measurement mode:"), AddList(Dlg::kIdVoltageMode));
    for (int i = 0; i < kConfigPortCount; ++i)
        choices->addRow(AddLabel(Dlg::kPortLabelIds[i], QString()), AddList(Dlg::kPortListIds[i]));
    layout->addLayout(choices);
    layout->addLayout(AddButtonRow({{Dlg::kIdOk, QStringLiteral("OK")}, {Dlg::kIdCancel, QStringLiteral("Cancel")}}));

    dialog.SetBeepHandler([] { QApplication::beep(); });
    // With the view as context object, Qt drops the connection when the view is destroyed. The
    // signal covers the whole application, hence the filter in OnFocusChanged.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

CCreateConfigDlgView::~CCreateConfigDlgView()
{
    m_dialog.SetBeepHandler({});
}

void CCreateConfigDlgView::OnFocusChanged(QWidget* now)
{
    // Null arrives when no widget of the application has the focus any more; focus in another
    // window is not reported to the dialog object either.
    if (now == nullptr || !isAncestorOf(now))
        return;
    bool ok = false;
    const int id = now->property("controlId").toInt(&ok);
    // The object may send the focus back (a position left empty); the binder shows where.
    if (ok)
        m_dialog.UserFocus(id);
}
