/*
 * Edits one text in a dialog and counts down the characters left as the user types. The text goes
 * in through SetText before the dialog runs and is written back only by OnOK, so Cancel leaves
 * GetText unchanged.
 */
#include "groups/LogicInfoDlg.h"

#include "common/Utf8.h"

#include <cstdio>

CLogicInfoDlg::CLogicInfoDlg() : CDialogModel(kTemplateId, u"Info")
{
    AddControl(kIdText, DialogControlKind::Edit).maxLength = kMaxChars;
    AddControl(kIdCharsLeft, DialogControlKind::Static);
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

std::u16string CLogicInfoDlg::CharsLeftText(const std::u16string& text)
{
    char line[48];
    std::snprintf(line, sizeof line, "Characters left: %d", kMaxChars - static_cast<int>(text.size()));
    return Utf8ToUtf16(line);
}

void CLogicInfoDlg::SetText(std::string_view utf8)
{
    m_text = std::string(utf8);
}

void CLogicInfoDlg::OnInitDialog()
{
    std::u16string text = Utf8ToUtf16(m_text);
    // Without the cut an over-long text would start with a negative count. Lengths here are UTF-16
    // units, not UTF-8 bytes.
    if (text.size() > static_cast<std::size_t>(kMaxChars))
        text.resize(kMaxChars);
    CDialogModel::SetText(kIdText, text);
    CDialogModel::SetText(kIdCharsLeft, CharsLeftText(text));
    SetFocus(kIdText);
}

void CLogicInfoDlg::OnEditChange(int id)
{
    if (id == kIdText)
        CDialogModel::SetText(kIdCharsLeft, CharsLeftText(Text(kIdText)));
}

void CLogicInfoDlg::OnOK()
{
    m_text = Utf16ToUtf8(Text(kIdText));
    EndDialog(kIdOk);
}
