#pragma once
// The window of a gate's input signal or output choice (template 230): the available items and
// the gate's list in list boxes of several selections, "Add >>" and "Remove <<" between them.

#include "common/ui/DialogView.h"

class CLogicIoDlg;

class CLogicIoView : public CDialogView {
    Q_OBJECT
public:
    CLogicIoView(CLogicIoDlg& dialog, QWidget* parent);
};
