/*
 * Pairs each connection dialog class with the view class that shows it, on the host passed in. A
 * further dialog of this group needs its own line in the function as well as the includes of its
 * dialog and its view.
 */
#include "app/connection/ui/ConnectionDialogViews.h"

#include "app/connection/ui/AccessLevelView.h"
#include "app/connection/ui/BootPendingView.h"
#include "app/connection/ui/DeviceAddressView.h"
#include "app/connection/ui/DeviceSetupView.h"
#include "app/application/ui/DialogViewRegistration.h"
#include "app/connection/ui/ValueConfirmView.h"
#include "shell/AccessLevelDlg.h"
#include "shell/BootPendingDlg.h"
#include "shell/DeviceAddressDlg.h"
#include "shell/DeviceSetupDlg.h"
#include "shell/ValueConfirmDlg.h"

void RegisterConnectionDialogViews(CUiDialogHost& host)
{
    RegisterDialogView<CAccessLevelDlg, CAccessLevelView>(host);
    RegisterDialogView<CValueConfirmDlg, CValueConfirmView>(host);
    RegisterDialogView<CDeviceSetupDlg, CDeviceSetupView>(host);
    RegisterDialogView<CDeviceAddressDlg, CDeviceAddressView>(host);
    RegisterDialogView<CBootPendingDlg, CBootPendingView>(host);
}
