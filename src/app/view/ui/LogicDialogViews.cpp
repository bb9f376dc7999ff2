/*
 * Pairs the dialog models of the logic page with their window classes in the given host, so that
 * code knowing just the model can have it shown. A further logic dialog needs its own line here.
 */
#include "app/view/ui/LogicDialogViews.h"

#include "app/application/ui/DialogViewRegistration.h"
#include "app/view/ui/LogicFunctionView.h"
#include "app/view/ui/LogicInfoView.h"
#include "app/view/ui/LogicIoView.h"
#include "app/view/ui/LogicPropertiesView.h"
#include "groups/LogicFunctionDlg.h"
#include "groups/LogicInfoDlg.h"
#include "groups/LogicIoDlg.h"
#include "groups/LogicPropertiesDlg.h"

void RegisterLogicDialogViews(CUiDialogHost& host)
{
    RegisterDialogView<CLogicFunctionDlg, CLogicFunctionView>(host);
    RegisterDialogView<CLogicPropertiesDlg, CLogicPropertiesView>(host);
    RegisterDialogView<CLogicInfoDlg, CLogicInfoView>(host);
    RegisterDialogView<CLogicIoDlg, CLogicIoView>(host);
}
