#pragma once
// The info text of a first-block gate (template 272, "Info"): at most 60 characters, with the
// characters left shown under it.

#include "common/DialogModel.h"

#include <string>
#include <string_view>

class CLogicInfoDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 272;
    static constexpr int kIdText = 1000;
    static constexpr int kIdCharsLeft = 1001;
    static constexpr int kMaxChars = 60;

    CLogicInfoDlg();
    void SetText(std::string_view utf8);
    // The text after OK, UTF-8.
    const std::string& GetText() const { return m_text; }

    // "Characters left: %d" for a text.
    static std::u16string CharsLeftText(const std::u16string& text);

protected:
    void OnInitDialog() override;
    void OnEditChange(int id) override;
    void OnOK() override;

private:
    std::string m_text;
};
