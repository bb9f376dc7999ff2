/*
 * Lays out the address question as one column: the prompt, the edit under it and the button row,
 * with the edit and the buttons made by base-class helpers under the dialog's control ids.
 */
#include "app/connection/ui/DeviceAddressView.h"

#include "shell/DeviceAddressDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDeviceAddressView::CDeviceAddressView(CDeviceAddressDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdU16String(std::u16string(CDeviceAddressDlg::kPromptText)), this));
    layout->addWidget(AddEdit(CDeviceAddressDlg::kIdAddress));
    layout->addLayout(AddButtonRow({{CDeviceAddressDlg::kIdConnect, QStringLiteral("Connect")}, {CDeviceAddressDlg::kIdCancel, QStringLiteral("Cancel")}}));
}
