#pragma once
// The window of the boot question (template 207): the icon, the message, "Boot now" and
// "Boot later". It tells the dialog where the main window lies, for the shrinking towards its
// toolbar.

#include "common/ui/DialogView.h"

class CBootPendingDlg;

class CBootPendingView : public CDialogView {
    Q_OBJECT
public:
    CBootPendingView(CBootPendingDlg& dialog, QWidget* parent);

protected:
    void BeforeOpen() override;

private:
    CBootPendingDlg& m_dialog;
};
