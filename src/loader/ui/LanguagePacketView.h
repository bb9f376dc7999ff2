#pragma once
// The window of the language packet conversion dialog (template 266): the translation text
// file, the firmware file and the packet file, each with its Browse button, the packet's version
// and language, OK and Cancel.

#include "common/ui/DialogView.h"

class CLanguagePacketDlg;

class CLanguagePacketView : public CDialogView {
    Q_OBJECT
public:
    CLanguagePacketView(CLanguagePacketDlg& dialog, QWidget* parent);
};
