/*
 * Stacks the name edit, the hint and the buttons, tied to CNewProjectDlg by control id.
 */
#include "app/library/ui/NewProjectView.h"

#include "app/library/NewProjectDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CNewProjectView::CNewProjectView(CNewProjectDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    // This label has no control id, so it is made directly instead of through AddLabel.
    layout->addWidget(new QLabel(QStringLiteral("Project name:"), this));
    layout->addWidget(AddEdit(CNewProjectDlg::kIdName));
    layout->addWidget(AddLabel(CNewProjectDlg::kIdHint, QString()));
    layout->addLayout(AddButtonRow({{CNewProjectDlg::kIdOk, QStringLiteral("OK")},
                                    {CNewProjectDlg::kIdCancel, QStringLiteral("Cancel")}}));
}
