#pragma once
// The window of the mimic editor's text dialog (template 232): "Type text:", the edit, OK and
// Cancel; no caption.

#include "common/ui/DialogView.h"

class CTextInputDlg;
class CUiDialogHost;

class CTextInputView : public CDialogView {
    Q_OBJECT
public:
    CTextInputView(CTextInputDlg& dialog, QWidget* parent);
};

void RegisterTextInputView(CUiDialogHost& host);
