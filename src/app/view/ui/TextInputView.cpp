/*
 * Builds a small dialog window from a prompt label, one edit and an OK/Cancel row, each created
 * under a control id of CTextInputDlg, and registers the window class for that dialog with the
 * host.
 */
#include "app/view/ui/TextInputView.h"

#include "app/application/ui/DialogViewRegistration.h"
#include "groups/TextInputDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CTextInputView::CTextInputView(CTextInputDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AddLabel(CTextInputDlg::kIdPrompt, QString::fromStdU16String(std::u16string(CTextInputDlg::kPrompt))));
    layout->addWidget(AddEdit(CTextInputDlg::kIdText));
    layout->addLayout(AddButtonRow({{CTextInputDlg::kIdOk, QStringLiteral("OK")}, {CTextInputDlg::kIdCancel, QStringLiteral("Cancel")}}));
}

void RegisterTextInputView(CUiDialogHost& host)
{
    RegisterDialogView<CTextInputDlg, CTextInputView>(host);
}
