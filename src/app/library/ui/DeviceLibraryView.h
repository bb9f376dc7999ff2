#pragma once
// The window of the device library (template 218): the project list, the location tree shown as
// an indented list, the device list, OK and Cancel.

#include "common/ui/DialogView.h"

class CDeviceLibraryDlg;

class CDeviceLibraryView : public CDialogView {
    Q_OBJECT
public:
    CDeviceLibraryView(CDeviceLibraryDlg& dialog, QWidget* parent);
};
