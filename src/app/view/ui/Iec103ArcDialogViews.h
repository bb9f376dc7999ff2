#pragma once
// The windows of the IEC-103 mapping's and the arc units' dialogs: the IEC-103 analog (237) and
// digital (236) item dialogs and the arc-protection unit dialog (278).

#include "common/ui/DialogView.h"

class CArcUnitDlg;
class CIec103AnalogItemDlg;
class CIec103DigitalItemDlg;
class CUiDialogHost;

class CIec103AnalogItemView : public CDialogView {
    Q_OBJECT
public:
    CIec103AnalogItemView(CIec103AnalogItemDlg& dialog, QWidget* parent);
};

class CIec103DigitalItemView : public CDialogView {
    Q_OBJECT
public:
    CIec103DigitalItemView(CIec103DigitalItemDlg& dialog, QWidget* parent);
};

class CArcUnitView : public CDialogView {
    Q_OBJECT
public:
    CArcUnitView(CArcUnitDlg& dialog, QWidget* parent);
};

void RegisterIec103ArcDialogViews(CUiDialogHost& host);
