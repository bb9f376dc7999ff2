/*
 * Ties each of three dialog classes to its view class by registering, per template id, a factory
 * that makes the view for a given dialog object.
 */
#include "xrio/ui/XRioDialogViews.h"

#include "common/ui/UiDialogHost.h"
#include "xrio/CreateConfigDlg.h"
#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"
#include "xrio/ui/CreateConfigDlgView.h"
#include "xrio/ui/XRioExportDlgView.h"
#include "xrio/ui/XRioImportDlgView.h"

#include <memory>

namespace {

// A dialog object of another class under the same template id gets no view.
template <class Dialog, class View>
void RegisterView(CUiDialogHost& host)
{
    // The host passes the base type, while the view is built from the concrete dialog class, so
    // the cast comes first. No capture is needed because both types come from the template
    // arguments.
    host.Register(Dialog::kTemplateId, [](CDialogModel& model, QWidget* parent) -> std::unique_ptr<CDialogView> {
        auto* dialog = dynamic_cast<Dialog*>(&model);
        if (dialog == nullptr)
            return nullptr;
        return std::make_unique<View>(*dialog, parent);
    });
}

} // namespace

void RegisterXRioDialogViews(CUiDialogHost& host)
{
    RegisterView<CXRioExportDlg, CXRioExportDlgView>(host);
    RegisterView<CXRioImportDlg, CXRioImportDlgView>(host);
    RegisterView<CCreateConfigDlg, CCreateConfigDlgView>(host);
}
