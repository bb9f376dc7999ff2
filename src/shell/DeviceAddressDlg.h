#pragma once
// The dialog "Device Address": asks for the slave address before a SPA-bus or IEC 60870-5-103
// connection. The address must be typed as a whole decimal number; anything else is refused with a
// message and the dialog stays.

#include "common/DialogModel.h"

#include <cstdint>
#include <string_view>

class CDeviceAddressDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 262;
    static constexpr int kIdConnect = kIdOk;
    static constexpr int kIdAddress = 1183;
    static constexpr size_t kLongestAddressText = 62;

    // The label above the edit, which has no id of its own.
    static constexpr std::u16string_view kPromptText = u"Enter device address:";
    static constexpr std::string_view kNotANumberText =
        "The device address is not a number. Enter the address as a decimal number.";

    CDeviceAddressDlg();

    // Shows `address` and, as the caption, `title` (UTF-8) when given; the typed address when the
    // user pressed Connect, else 0.
    int32_t Ask(int32_t address, std::string_view title);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int32_t m_address = 0;
    std::u16string m_title;
};
