#pragma once
// The dialog "Parameter value confirmation": the user types a value once more before it goes to
// the device at once (a new device password, a setting written without the other changes). The
// typed text must equal the expected one whole; until it does, the dialog says so and opens
// again. The edit is masked: the value may be a password.

#include "common/DialogModel.h"

#include <string>
#include <string_view>

class CValueConfirmDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 206;
    static constexpr int kIdValue = 1043;
    static constexpr int kIdLabel = 1044;
    static constexpr int kIdHeading = 1045;

    static constexpr std::u16string_view kDefaultHeading = u"Enter new password";
    static constexpr std::u16string_view kDefaultLabel = u"Password:";
    static constexpr std::u16string_view kMismatchHeading = u"Incorrect value!";

    CValueConfirmDlg();

    // The heading (empty: "Enter new password") and the label, UTF-8 (empty: "Password:").
    void SetTexts(std::u16string_view heading, std::string_view label);
    // True once the user typed `expected` and pressed OK; false on Cancel.
    bool Confirm(std::u16string_view expected);

protected:
    void OnInitDialog() override;

private:
    std::u16string m_heading{kDefaultHeading};
    std::u16string m_label{kDefaultLabel};
};
