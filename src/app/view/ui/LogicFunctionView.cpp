/*
 * Builds the gate menu as one column: the prompt, then the buttons in the order of the id list,
 * with captions from the dialog model.
 */
#include "app/view/ui/LogicFunctionView.h"

#include "groups/LogicFunctionDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CLogicFunctionView::CLogicFunctionView(CLogicFunctionDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    using D = CLogicFunctionDlg;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AddLabel(D::kIdPrompt, ModelText(D::kIdPrompt)));
    for (const int id : {D::kIdEdit, D::kIdDelete, D::kIdInputs, D::kIdOutputs, D::kIdCancel})
        layout->addWidget(AddButton(id, ModelText(id)));
}
