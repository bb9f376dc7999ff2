/*
 * Builds the New Project dialog and lets OK close it only when SafeProjectName accepts the typed
 * text, the one path that sets the name GetName returns.
 */
#include "app/library/NewProjectDlg.h"

#include "app/library/DeviceLibrary.h"
#include "shell/ProgramWarning.h"

CNewProjectDlg::CNewProjectDlg() : CDialogModel(kTemplateId, u"New Project")
{
    AddControl(kIdName, DialogControlKind::Edit).maxLength = CDeviceLibrary::kLongestProjectName;
    AddControl(kIdHint, DialogControlKind::Static,
               u"A name may not hold these characters: " +
                   QString::fromLatin1(CDeviceLibrary::kReplacedCharacters).toStdU16String());
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

void CNewProjectDlg::OnInitDialog()
{
    EnableControl(kIdHint, false);
    SetFocus(kIdName);
}

void CNewProjectDlg::OnOK()
{
    const std::optional<QString> name = CDeviceLibrary::SafeProjectName(QString::fromStdU16String(Text(kIdName)));
    if (!name) {
        ShowProgramWarning(kUnsafeNameText);
        SetFocus(kIdName);
        // Without EndDialog the dialog stays open, and m_name keeps its earlier value.
        return;
    }
    m_name = *name;
    EndDialog(kIdOk);
}
