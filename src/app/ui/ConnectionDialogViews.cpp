#include "app/ui/ConnectionDialogViews.h"

#include "app/ui/AccessLevelView.h"
#include "app/ui/BootPendingView.h"
#include "app/ui/DeviceAddressView.h"
#include "app/ui/DeviceSetupView.h"
#include "app/ui/ValueConfirmView.h"
#include "common/ui/UiDialogHost.h"
#include "shell/AccessLevelDlg.h"
#include "shell/BootPendingDlg.h"
#include "shell/DeviceAddressDlg.h"
#include "shell/DeviceSetupDlg.h"
#include "shell/ValueConfirmDlg.h"

namespace {

// The view of `Dialog` for its template; a dialog object of another class under that id has none.
template <class Dialog, class View>
void RegisterView(CUiDialogHost& host)
{
    host.Register(Dialog::kTemplateId, [](CDialogModel& model, QWidget* parent) -> std::unique_ptr<CDialogView> {
        auto* dialog = dynamic_cast<Dialog*>(&model);
        if (dialog == nullptr)
            return nullptr;
        return std::make_unique<View>(*dialog, parent);
    });
}

} // namespace

void RegisterConnectionDialogViews(CUiDialogHost& host)
{
    RegisterView<CAccessLevelDlg, CAccessLevelView>(host);
    RegisterView<CValueConfirmDlg, CValueConfirmView>(host);
    RegisterView<CDeviceSetupDlg, CDeviceSetupView>(host);
    RegisterView<CDeviceAddressDlg, CDeviceAddressView>(host);
    RegisterView<CBootPendingDlg, CBootPendingView>(host);
}
