#pragma once
// The window of "Create configuration" (template 279): the device type and firmware lists, the
// row of one-character order-code edits with the focused position's options below, then the
// application, voltage measurement and port lists. Focus moves and beeps go to and from the
// dialog object, which decides whether a position may be left.

#include "common/ui/DialogView.h"

class CCreateConfigDlg;

class CCreateConfigDlgView : public CDialogView {
    Q_OBJECT
public:
    CCreateConfigDlgView(CCreateConfigDlg& dialog, QWidget* parent);
    ~CCreateConfigDlgView() override;

private:
    void OnFocusChanged(QWidget* now);

    CCreateConfigDlg& m_dialog;
};
