/*
 * Pairs the device library, new project and add device dialogs with their view classes on the
 * given host, through one RegisterDialogView call per pair.
 */
#include "app/ui/DeviceLibraryViews.h"

#include "app/AddDeviceDlg.h"
#include "app/DeviceLibraryDlg.h"
#include "app/NewProjectDlg.h"
#include "app/ui/AddDeviceView.h"
#include "app/ui/DeviceLibraryView.h"
#include "app/ui/DialogViewRegistration.h"
#include "app/ui/NewProjectView.h"

void RegisterDeviceLibraryViews(CUiDialogHost& host)
{
    RegisterDialogView<CDeviceLibraryDlg, CDeviceLibraryView>(host);
    RegisterDialogView<CNewProjectDlg, CNewProjectView>(host);
    RegisterDialogView<CAddDeviceDlg, CAddDeviceView>(host);
}
