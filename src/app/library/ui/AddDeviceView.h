#pragma once
// The window of Add device to project (template 221): the project, the device's name (read only),
// the main and sub location, the hint of the characters that are replaced, OK and Cancel.

#include "common/ui/DialogView.h"

class CAddDeviceDlg;

class CAddDeviceView : public CDialogView {
    Q_OBJECT
public:
    CAddDeviceView(CAddDeviceDlg& dialog, QWidget* parent);
};
