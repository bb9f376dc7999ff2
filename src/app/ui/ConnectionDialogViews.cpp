/*
 * Pairs each of five shell dialogs (access level, value confirmation, device setup, device
 * address, pending boot) with its view class on the given host, one RegisterDialogView call per
 * pair, so a further dialog of this kind needs its own line here.
 */
#include "app/ui/ConnectionDialogViews.h"

#include "app/ui/AccessLevelView.h"
#include "app/ui/BootPendingView.h"
#include "app/ui/DeviceAddressView.h"
#include "app/ui/DeviceSetupView.h"
#include "app/ui/DialogViewRegistration.h"
#include "app/ui/ValueConfirmView.h"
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
