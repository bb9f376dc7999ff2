/*
 * Shows an address for editing and returns the confirmed one. Ask stores the address and title,
 * OnInitDialog puts them into the window, and OnOK writes the parsed number back before it closes
 * the dialog.
 */
#include "shell/DeviceAddressDlg.h"

#include "common/Utf8.h"
#include "shell/DecimalText.h"
#include "shell/ProgramWarning.h"

#include <string>

CDeviceAddressDlg::CDeviceAddressDlg() : CDialogModel(kTemplateId, u"Device Address")
{
    AddControl(kIdAddress, DialogControlKind::Edit).maxLength = static_cast<int>(kLongestAddressText);
    AddControl(kIdConnect, DialogControlKind::Button, u"Connect");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

int32_t CDeviceAddressDlg::Ask(int32_t address, std::string_view title)
{
    m_address = address;
    m_title = Utf8ToUtf16(title);
    return DoModal() == kIdConnect ? m_address : 0;
}

void CDeviceAddressDlg::OnInitDialog()
{
    const std::string number = std::to_string(m_address);
    // The digits and sign from to_string are ASCII, so widening them char by char is exact.
    SetText(kIdAddress, std::u16string(number.begin(), number.end()));
    SetFocus(kIdAddress);
    if (!m_title.empty())
        SetCaption(m_title);
}

void CDeviceAddressDlg::OnOK()
{
    const std::u16string& text = Text(kIdAddress);
    const std::optional<int32_t> address = DecimalInt32(std::u16string_view(text).substr(0, kLongestAddressText));
    if (!address.has_value()) {
        ShowProgramWarning(kNotANumberText);
        SetFocus(kIdAddress);
        // Returning without EndDialog keeps the dialog open, with m_address unchanged.
        return;
    }
    m_address = *address;
    EndDialog(kIdConnect);
}
