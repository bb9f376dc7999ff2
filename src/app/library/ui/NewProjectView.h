#pragma once
// The window of New Project (template 220): the name edit, the hint of the characters a name may
// not hold, OK and Cancel.

#include "common/ui/DialogView.h"

class CNewProjectDlg;

class CNewProjectView : public CDialogView {
    Q_OBJECT
public:
    CNewProjectView(CNewProjectDlg& dialog, QWidget* parent);
};
