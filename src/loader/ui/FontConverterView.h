#pragma once
// The window of the font converter (template 268): the character page and offset sliders with the
// previewed code, the face list, the height and weight sliders with their values, the preview of
// the drawing area, the range edits, the two file buttons and the progress bar.

#include "common/ui/DialogView.h"

class CFontConverterDlg;

class CFontConverterView : public CDialogView {
    Q_OBJECT
public:
    CFontConverterView(CFontConverterDlg& dialog, QWidget* parent);
    ~CFontConverterView() override;

private:
    CFontConverterDlg& m_dialog;
};
