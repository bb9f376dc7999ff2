/*
 * Shows a dialog model through the view made for its template id and hands back the view's result,
 * or lets CSilentDialogHost run the model when no view comes about or the hand-over fails.
 */
#include "common/ui/UiDialogHost.h"

#include "common/DialogModel.h"
#include "common/ui/DialogView.h"

#include <QtGlobal>

CUiDialogHost::CUiDialogHost() = default;
CUiDialogHost::~CUiDialogHost() = default;

void CUiDialogHost::Register(int templateId, ViewFactory factory)
{
    m_factories[templateId] = std::move(factory);
}

int CUiDialogHost::RunModal(CDialogModel& dialog)
{
    int result = CDialogModel::kIdCancel;
    // The lambda writes to this stack frame, which holds because Run returns only once it has run
    // or will not run.
    if (!m_calls.Run([&] { result = RunHere(dialog); })) {
        CSilentDialogHost silent;
        result = silent.RunModal(dialog);
    }
    return result;
}

int CUiDialogHost::RunHere(CDialogModel& dialog)
{
    const auto it = m_factories.find(dialog.TemplateId());
    std::unique_ptr<CDialogView> view = it == m_factories.end() ? nullptr : it->second(dialog, m_mainWindow.data());
    if (view == nullptr) {
        qWarning("No window for dialog %d", dialog.TemplateId());
        CSilentDialogHost silent;
        return silent.RunModal(dialog);
    }
    return view->RunModal();
}
