#pragma once
// The window of "XRio Export" (template 270): the distance group with its default tolerances
// beside the differential group with its two windings, each row a label, its control and its
// unit; "Export" and "Cancel" below.

#include "common/ui/DialogView.h"

class CXRioExportDlg;
class QGridLayout;
class QGroupBox;

class CXRioExportDlgView : public CDialogView {
    Q_OBJECT
public:
    CXRioExportDlgView(CXRioExportDlg& dialog, QWidget* parent);

private:
    QGroupBox* DistanceGroup();
    QGroupBox* DifferentialGroup();
    QGroupBox* WindingGroup(int winding);
};
