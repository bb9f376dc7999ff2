/*
 * Stacks a form of four edits, the hint and the button row, each made by a CDialogView helper from
 * a control id of CAddDeviceDlg, so a widget and its dialog control share one id.
 */
#include "app/library/ui/AddDeviceView.h"

#include "app/library/AddDeviceDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CAddDeviceView::CAddDeviceView(CAddDeviceDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Project:"), AddEdit(CAddDeviceDlg::kIdProject));
    form->addRow(QStringLiteral("Device name:"), AddEdit(CAddDeviceDlg::kIdCustomName));
    form->addRow(QStringLiteral("Main location:"), AddEdit(CAddDeviceDlg::kIdMainLocation));
    form->addRow(QStringLiteral("Sub location:"), AddEdit(CAddDeviceDlg::kIdSubLocation));
    // The form was made without a parent; addLayout makes the outer layout its owner.
    layout->addLayout(form);
    layout->addWidget(AddLabel(CAddDeviceDlg::kIdHint, QString()));
    layout->addLayout(AddButtonRow({{CAddDeviceDlg::kIdOk, QStringLiteral("OK")},
                                    {CAddDeviceDlg::kIdCancel, QStringLiteral("Cancel")}}));
}
