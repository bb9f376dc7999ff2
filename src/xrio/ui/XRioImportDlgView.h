#pragma once
// The window of "XRio Import" (template 271): the group "Ze<" with the minimum current and the
// primary-value box; "Import" and "Cancel" below.

#include "common/ui/DialogView.h"

class CXRioImportDlg;

class CXRioImportDlgView : public CDialogView {
    Q_OBJECT
public:
    CXRioImportDlgView(CXRioImportDlg& dialog, QWidget* parent);
};
