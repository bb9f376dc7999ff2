#pragma once
// The window of the boot header dialog (template 259): the two boot code lines, the editable
// identity fields, the memory sizes, "Clear HW version", OK and Cancel.

#include "common/ui/DialogView.h"

class CBootHeaderDlg;
class CUiDialogHost;

class CBootHeaderView : public CDialogView {
    Q_OBJECT
public:
    CBootHeaderView(CBootHeaderDlg& dialog, QWidget* parent);
};

// Registers the loader's dialog views (boot header, language packet conversion) with the
// program's dialog host.
void RegisterLoaderDialogViews(CUiDialogHost& host);
