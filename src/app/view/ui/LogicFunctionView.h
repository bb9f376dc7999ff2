#pragma once
// The window of a clicked gate's menu (template 231): the prompt and a button for each operation.

#include "common/ui/DialogView.h"

class CLogicFunctionDlg;

class CLogicFunctionView : public CDialogView {
    Q_OBJECT
public:
    CLogicFunctionView(CLogicFunctionDlg& dialog, QWidget* parent);
};
