#pragma once
// The window of a gate's properties (template 229): its kind in a drop-down list, the count
// setting, the delays, the inverted output and the info text, each group in its frame.

#include "common/ui/DialogView.h"

class CLogicPropertiesDlg;
class QGridLayout;
class QGroupBox;

class CLogicPropertiesView : public CDialogView {
    Q_OBJECT
public:
    CLogicPropertiesView(CLogicPropertiesDlg& dialog, QWidget* parent);

private:
    // A titled frame of the control `id`, with the grid its controls go into.
    QGroupBox* AddFrame(int id, QGridLayout*& grid);
};
