/*
 * Runs the dialog again and again until the masked text equals the expected one or the user leaves
 * without OK. Heading and label are kept in members and copied into the controls at each opening,
 * so SetTexts has to come before Confirm.
 */
#include "shell/ValueConfirmDlg.h"

#include "common/Utf8.h"

CValueConfirmDlg::CValueConfirmDlg() : CDialogModel(kTemplateId, u"Parameter value confirmation")
{
    AddControl(kIdHeading, DialogControlKind::Static, std::u16string(kDefaultHeading));
    AddControl(kIdLabel, DialogControlKind::Static, std::u16string(kDefaultLabel));
    AddControl(kIdValue, DialogControlKind::Edit).password = true;
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

void CValueConfirmDlg::SetTexts(std::u16string_view heading, std::string_view label)
{
    m_heading = heading.empty() ? std::u16string(kDefaultHeading) : std::u16string(heading);
    m_label = label.empty() ? std::u16string(kDefaultLabel) : Utf8ToUtf16(label);
}

bool CValueConfirmDlg::Confirm(std::u16string_view expected)
{
    for (;;) {
        if (DoModal() != kIdOk)
            return false;
        if (Text(kIdValue) == expected)
            return true;
        // OnInitDialog shows this at the next opening; the label stays as it was.
        m_heading = kMismatchHeading;
    }
}

void CValueConfirmDlg::OnInitDialog()
{
    SetText(kIdHeading, m_heading);
    SetText(kIdLabel, m_label);
    // Each try starts from an empty edit, so a refused value has to be typed again whole.
    SetText(kIdValue, {});
    SetFocus(kIdValue);
}
