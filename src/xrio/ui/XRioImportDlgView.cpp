/*
 * Builds the import options window: one grid with the current setting and the primary-value box,
 * above the button row, each control created under its id in the dialog object.
 */
#include "xrio/ui/XRioImportDlgView.h"

#include "xrio/XRioImportDlg.h"
#include "xrio/ui/XRioOptionRows.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

CXRioImportDlgView::CXRioImportDlgView(CXRioImportDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Ze<"), this);
    // Given the group as parent, the grid becomes its layout, so the widgets added below end up as
    // children of the group.
    auto* grid = new QGridLayout(group);
    xrio_ui::AddRow(*grid, "Io min setting:", AddEdit(CXRioImportDlg::kIdIoMin), "pu");
    xrio_ui::AddCheckRow(*grid, AddCheckBox(CXRioImportDlg::kIdPrimary,
                                            QStringLiteral("Import LoadBlock, X and R in primary")));
    layout->addWidget(group);
    layout->addLayout(AddButtonRow({{CXRioImportDlg::kIdOk, QStringLiteral("Import")},
                                    {CXRioImportDlg::kIdCancel, QStringLiteral("Cancel")}}));
}
