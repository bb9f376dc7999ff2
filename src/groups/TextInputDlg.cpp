/*
 * Carries one string through the dialog: SetText stores it, OnInitDialog shows it in the edit as
 * UTF-16, and OnOK converts the edit back into the same member, from which GetText copies it.
 */
#include "groups/TextInputDlg.h"

#include "common/Host.h"
#include "common/Windows1252.h"

CTextInputDlg::CTextInputDlg() : CDialogModel(kTemplateId, u"")
{
    AddControl(kIdPrompt, DialogControlKind::Static, std::u16string(kPrompt));
    AddControl(kIdText, DialogControlKind::Edit);
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

void CTextInputDlg::SetText(std::string_view text)
{
    m_text = text;
}

int CTextInputDlg::GetText(std::string& text) const
{
    text = m_text;
    return 1;
}

void CTextInputDlg::OnInitDialog()
{
    // The base class is named because this class's own SetText hides the inherited one.
    CDialogModel::SetText(kIdText, Windows1252ToUtf16(m_text));
    SetFocus(kIdText);
}

void CTextInputDlg::OnOK()
{
    const std::optional<std::string> text = Utf16ToWindows1252(Text(kIdText));
    // A failed conversion leaves the dialog open and m_text at its earlier value.
    if (!text) {
        IHost::Current().ShowSystemMessage(std::string(kUnsupportedText), "", SystemIcon::Warning);
        SetFocus(kIdText);
        return;
    }
    m_text = *text;
    EndDialog(kIdOk);
}
