#pragma once
// The window of a first-block gate's info text (template 272): the edit, the characters left,
// OK and Cancel.

#include "common/ui/DialogView.h"

class CLogicInfoDlg;

class CLogicInfoView : public CDialogView {
    Q_OBJECT
public:
    CLogicInfoView(CLogicInfoDlg& dialog, QWidget* parent);
};
