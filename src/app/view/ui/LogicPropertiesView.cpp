/*
 * Builds the gate properties window as a column of titled frames, each with its own grid, above
 * the OK and Cancel buttons. One grid pointer serves all frames in turn, so the order of the
 * statements decides which frame a control lands in.
 */
#include "app/view/ui/LogicPropertiesView.h"

#include "groups/LogicPropertiesDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariant>

namespace {

using D = CLogicPropertiesDlg;

} // namespace

// Returns the frame and, through `grid`, its new layout. The frame owns the grid, and controls
// added to it become the frame's children.
QGroupBox* CLogicPropertiesView::AddFrame(int id, QGridLayout*& grid)
{
    auto* frame = new QGroupBox(ModelText(id), this);
    frame->setProperty("controlId", id);
    grid = new QGridLayout(frame);
    return frame;
}

CLogicPropertiesView::CLogicPropertiesView(CLogicPropertiesDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    QGridLayout* grid = nullptr;

    layout->addWidget(AddFrame(D::kIdGeneral, grid));
    grid->addWidget(AddLabel(D::kIdTypeLabel, ModelText(D::kIdTypeLabel)), 0, 0);
    grid->addWidget(AddList(D::kIdType), 0, 1);
    grid->addWidget(AddLabel(D::kIdCountLabel, ModelText(D::kIdCountLabel)), 1, 0);
    grid->addWidget(AddEdit(D::kIdCount), 1, 1);

    // From here `grid` is the delays' grid; a control meant for the general frame has to be added
    // above this line.
    layout->addWidget(AddFrame(D::kIdDelays, grid));
    grid->addWidget(AddLabel(D::kIdTonLabel, ModelText(D::kIdTonLabel)), 0, 0);
    grid->addWidget(AddEdit(D::kIdTon), 0, 1);
    grid->addWidget(AddLabel(D::kIdTonUnit, ModelText(D::kIdTonUnit)), 0, 2);
    grid->addWidget(AddLabel(D::kIdTofLabel, ModelText(D::kIdTofLabel)), 1, 0);
    grid->addWidget(AddEdit(D::kIdTof), 1, 1);
    grid->addWidget(AddLabel(D::kIdTofUnit, ModelText(D::kIdTofUnit)), 1, 2);

    layout->addWidget(AddFrame(D::kIdOutput, grid));
    grid->addWidget(AddCheckBox(D::kIdInverted, ModelText(D::kIdInverted)), 0, 0);

    layout->addWidget(AddFrame(D::kIdInfo, grid));
    grid->addWidget(AddCheckBox(D::kIdInfoEnable, ModelText(D::kIdInfoEnable)), 0, 0);
    grid->addWidget(AddEdit(D::kIdInfoText), 1, 0);
    // Made without text, as the count depends on what the edit holds.
    grid->addWidget(AddLabel(D::kIdCharsLeft, {}), 2, 0);

    layout->addLayout(AddButtonRow({{D::kIdOk, ModelText(D::kIdOk)}, {D::kIdCancel, ModelText(D::kIdCancel)}}));
}
