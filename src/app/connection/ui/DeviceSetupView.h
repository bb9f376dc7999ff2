#pragma once
// The window of Device Setup (template 249): the masked password edit with "Open password",
// "Allow reboot", the ten option lists with their labels, the progress bar and its step text,
// OK and Cancel.

#include "common/ui/DialogView.h"

class CDeviceSetupDlg;

class CDeviceSetupView : public CDialogView {
    Q_OBJECT
public:
    CDeviceSetupView(CDeviceSetupDlg& dialog, QWidget* parent);
};
