/*
 * Stacks the heading, a row of label and masked edit, and the buttons in one column.
 */
#include "app/connection/ui/ValueConfirmView.h"

#include "shell/ValueConfirmDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CValueConfirmView::CValueConfirmView(CValueConfirmDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* value = new QHBoxLayout;
    // The label, like the heading below, is made with an id instead of as a plain QLabel, so the
    // dialog can address it; the text given here is only the default.
    value->addWidget(AddLabel(CValueConfirmDlg::kIdLabel, QString::fromStdU16String(std::u16string(CValueConfirmDlg::kDefaultLabel))));
    value->addWidget(AddEdit(CValueConfirmDlg::kIdValue));


    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AddLabel(CValueConfirmDlg::kIdHeading, QString::fromStdU16String(std::u16string(CValueConfirmDlg::kDefaultHeading))));
    layout->addLayout(value);
    layout->addLayout(AddButtonRow({{CValueConfirmDlg::kIdOk, QStringLiteral("OK")}, {CValueConfirmDlg::kIdCancel, QStringLiteral("Cancel")}}));
}
