/*
 * Shows a gate's operations as buttons and turns the pressed one into an operation code by looking
 * its id up in a table. A new button needs both a control and a table row, or its command falls
 * through to the base class.
 */
#include "groups/LogicFunctionDlg.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, int>, 4> kOperations{{
    {CLogicFunctionDlg::kIdEdit, CLogicFunctionDlg::kEditProperties},
    {CLogicFunctionDlg::kIdDelete, CLogicFunctionDlg::kDeleteGate},
    {CLogicFunctionDlg::kIdInputs, CLogicFunctionDlg::kSelectInputs},
    {CLogicFunctionDlg::kIdOutputs, CLogicFunctionDlg::kSelectOutputs},
}};

} // namespace

CLogicFunctionDlg::CLogicFunctionDlg() : CDialogModel(kTemplateId, u"Logic function")
{
    AddControl(kIdPrompt, DialogControlKind::Static, u"Select operation:");
    AddControl(kIdEdit, DialogControlKind::Button, u"Edit properties");
    AddControl(kIdDelete, DialogControlKind::Button, u"Delete");
    AddControl(kIdInputs, DialogControlKind::Button, u"Select input signals");
    AddControl(kIdOutputs, DialogControlKind::Button, u"Select outputs");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

void CLogicFunctionDlg::OnCommand(int id)
{
    for (const auto& [button, operation] : kOperations) {
        if (button == id) {
            // Stored before EndDialog, so the operation is in place once the dialog has ended.
            m_operation = operation;
            EndDialog(kIdOk);
            return;
        }
    }
    CDialogModel::OnCommand(id);
}

void CLogicFunctionDlg::OnCancel()
{
    // Resets the result so that a cancelled dialog reports no operation.
    m_operation = kCancelled;
    EndDialog(kIdCancel);
}
