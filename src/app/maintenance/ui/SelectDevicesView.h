#pragma once
// The window of "Select Devices" (template 253): the address to add with its button, the list of
// addresses (display only), OK and Cancel.

#include "common/ui/DialogView.h"

class CSelectDevicesDlg;
class CUiDialogHost;

class CSelectDevicesView : public CDialogView {
    Q_OBJECT
public:
    CSelectDevicesView(CSelectDevicesDlg& dialog, QWidget* parent);
};

void RegisterMaintenanceDialogViews(CUiDialogHost& host);
