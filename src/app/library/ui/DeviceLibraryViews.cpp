/*
 * Pairs the library's three dialog classes with their views in the given host; main calls it
 * before that host is made current and before InitInstance.
 */
#include "app/library/ui/DeviceLibraryViews.h"

#include "app/library/AddDeviceDlg.h"
#include "app/library/DeviceLibraryDlg.h"
#include "app/library/NewProjectDlg.h"
#include "app/library/ui/AddDeviceView.h"
#include "app/library/ui/DeviceLibraryView.h"
#include "app/application/ui/DialogViewRegistration.h"
#include "app/library/ui/NewProjectView.h"

void RegisterDeviceLibraryViews(CUiDialogHost& host)
{
    RegisterDialogView<CDeviceLibraryDlg, CDeviceLibraryView>(host);
    RegisterDialogView<CNewProjectDlg, CNewProjectView>(host);
    RegisterDialogView<CAddDeviceDlg, CAddDeviceView>(host);
}
