#pragma once
// The dialog "Select Accesslevel": the user picks user, operator or configurator and gives the
// level's password. Online the device decides: the password goes to its password item and the
// device must then report the level; a refused one is followed at once by the default device
// password, so that the device never stays at a higher level. Offline the password must equal the
// stored one of the level. The dialog leaves the chosen level (and, when the device granted it,
// the password) in the program's access state; its failed flag tells whether the user cancelled
// or the login failed.

#include "common/DialogModel.h"

#include <optional>
#include <string>
#include <string_view>

class CComPort;

class CAccessLevelDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 150;
    static constexpr int kIdApply = kIdOk;
    static constexpr int kIdPassword = 1000;
    static constexpr int kIdOperator = 1022;
    static constexpr int kIdConfigurator = 1023;
    static constexpr int kIdPasswordLabel = 1024;
    static constexpr int kIdUser = 1029;
    static constexpr int kLongestTypedPassword = 10;

    static constexpr std::string_view kEmptyPasswordText =
        "The password field cannot be empty. Please fill the password field and try again";
    static constexpr std::string_view kIncorrectPasswordText =
        "Incorrect device password. Correct the password or use lower accesslevel.";
    static constexpr std::string_view kNotANumberText =
        "The password is not a number. Correct the password and try again.";

    CAccessLevelDlg();

    // Sets the level, takes each password given as the stored one of its level and remembers the
    // port; without a port the password is checked offline against the stored passwords.
    void Init(int level, std::optional<std::string_view> configuratorPassword,
              std::optional<std::string_view> operatorPassword, CComPort* port);

    // Set when the user cancelled or the login failed.
    bool IsFailed() const { return m_failed; }

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // One of the three level buttons: checked alone, the level set, the edit prepared.
    void SelectLevel(int buttonId, int level, bool writable, std::u16string proposed);
    void ApplyOffline(const std::string& password);
    void ApplyOnline(const std::string& command, const std::string& password);
    void ShowEmptyPasswordWarning() const;

    CComPort* m_port = nullptr;
    bool m_failed = false;
    bool m_warnEmpty = true;
};
