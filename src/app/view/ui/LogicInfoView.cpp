/*
 * Stacks the text edit, the label for the characters left and the buttons.
 */
#include "app/view/ui/LogicInfoView.h"

#include "groups/LogicInfoDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CLogicInfoView::CLogicInfoView(CLogicInfoDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    using D = CLogicInfoDlg;
    auto* layout = new QVBoxLayout(this);
    QLineEdit* text = AddEdit(D::kIdText);
    // Wide enough for kMaxChars characters of average width; wider ones make the edit scroll.
    text->setMinimumWidth(text->fontMetrics().averageCharWidth() * D::kMaxChars);
    layout->addWidget(text);
    layout->addWidget(AddLabel(D::kIdCharsLeft, {}));
    layout->addLayout(AddButtonRow({{D::kIdOk, ModelText(D::kIdOk)}, {D::kIdCancel, ModelText(D::kIdCancel)}}));
}
