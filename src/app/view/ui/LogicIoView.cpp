/*
 * Lays out the choice window as a grid of three columns, with the two list boxes outside and the
 * move buttons between them, and OK and Cancel below. Captions come from the dialog model.
 */
#include "app/view/ui/LogicIoView.h"

#include "groups/LogicIoDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CLogicIoView::CLogicIoView(CLogicIoDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    using D = CLogicIoDlg;
    auto* grid = new QGridLayout;
    grid->addWidget(AddLabel(D::kIdAvailableLabel, ModelText(D::kIdAvailableLabel)), 0, 0);
    grid->addWidget(AddLabel(D::kIdSelectedLabel, ModelText(D::kIdSelectedLabel)), 0, 2);
    grid->addWidget(AddListBox(D::kIdAvailable), 1, 0);
    grid->addWidget(AddListBox(D::kIdSelected), 1, 2);
    auto* moves = new QVBoxLayout;
    // The stretches above and below keep the two buttons at mid-height beside the lists.
    moves->addStretch();
    moves->addWidget(AddButton(D::kIdAdd, ModelText(D::kIdAdd)));
    moves->addWidget(AddButton(D::kIdRemove, ModelText(D::kIdRemove)));
    moves->addStretch();
    grid->addLayout(moves, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(AddButtonRow({{D::kIdOk, ModelText(D::kIdOk)}, {D::kIdCancel, ModelText(D::kIdCancel)}}));
}
