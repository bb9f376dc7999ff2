#pragma once
// The one-line text dialog of the mimic editor (template 232): "Type text:" and an edit. Its texts
// are Windows-1252 both ways; a character the code page cannot hold is refused with a message,
// so that it never reaches the relay's display as '?'.

#include "common/DialogModel.h"

#include <string>
#include <string_view>

class CTextInputDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 232;
    static constexpr int kIdText = 1000;
    static constexpr int kIdPrompt = -1; // the label has no id of its own
    static constexpr std::u16string_view kPrompt = u"Type text:";
    static constexpr std::string_view kUnsupportedText =
        "The text holds a character the relay's display cannot show.";

    CTextInputDlg();

    // The text shown, Windows-1252.
    void SetText(std::string_view text);
    // The entered text, Windows-1252, after OK; always 1.
    int GetText(std::string& text) const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_text;
};
