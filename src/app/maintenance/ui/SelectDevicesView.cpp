/*
 * Builds the window over a CSelectDevicesDlg and registers the pair with the dialog host. Each
 * control is made under the dialog class's own id, and that id is what ties the two together.
 */
#include "app/maintenance/ui/SelectDevicesView.h"

#include "app/application/ui/DialogViewRegistration.h"
#include "app/maintenance/SelectDevicesDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSelectDevicesView::CSelectDevicesView(CSelectDevicesDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    using Dlg = CSelectDevicesDlg;
    auto* layout = new QVBoxLayout(this);
    // The row gets no parent here, because addLayout below hands it to the outer layout.
    auto* row = new QHBoxLayout;
    row->addWidget(AddEdit(Dlg::kIdAddress));
    row->addWidget(AddButton(Dlg::kIdAdd, QStringLiteral("Add IP to list")));
    layout->addLayout(row);
    layout->addWidget(AddList(Dlg::kIdAddressList));
    layout->addLayout(AddButtonRow({{Dlg::kIdOk, QStringLiteral("OK")}, {Dlg::kIdCancel, QStringLiteral("Cancel")}}));
}

void RegisterMaintenanceDialogViews(CUiDialogHost& host)
{
    RegisterDialogView<CSelectDevicesDlg, CSelectDevicesView>(host);
}
