#pragma once
// The window of the value confirmation (template 206): heading, label, the masked edit, OK and
// Cancel.

#include "common/ui/DialogView.h"

class CValueConfirmDlg;

class CValueConfirmView : public CDialogView {
    Q_OBJECT
public:
    CValueConfirmView(CValueConfirmDlg& dialog, QWidget* parent);
};
