#pragma once
// The window of the device address question (template 262): the label, the address edit, Connect
// and Cancel.

#include "common/ui/DialogView.h"

class CDeviceAddressDlg;

class CDeviceAddressView : public CDialogView {
    Q_OBJECT
public:
    CDeviceAddressView(CDeviceAddressDlg& dialog, QWidget* parent);
};
