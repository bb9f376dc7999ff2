#pragma once
// The window of the access-level dialog (template 150): three level buttons that act as radio
// buttons, the masked password edit, Apply and Cancel.

#include "common/ui/DialogView.h"

class CAccessLevelDlg;

class CAccessLevelView : public CDialogView {
    Q_OBJECT
public:
    CAccessLevelView(CAccessLevelDlg& dialog, QWidget* parent);
};
