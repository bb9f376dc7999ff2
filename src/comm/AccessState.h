#pragma once
// The program-wide access state that the device commands read and the access-level code sets:
// the current access level, the current device password, the operator and configurator passwords
// the user logged in with, and the name of the device's password item. The default device
// password and the calibration password are program settings. Safe to use from any thread.

#include "common/AccessLevelCode.h"

#include <mutex>
#include <string>
#include <string_view>

class CAccessState {
public:
    static constexpr size_t kLongestPassword = 31;
    static constexpr std::string_view kDefaultPasswordItem = "pwd";
    // What the login dialogue answers for the user and the application.
    static constexpr std::string_view kLoginUser = "Zolt";
    static constexpr std::string_view kLoginApplication = "Zoltcfg 2.2.213";
    // What the operator and configurator passwords hold until the user logs in at that level or
    // a settings document names them.
    static constexpr std::string_view kPasswordPlaceholder = "0";
    // Below every AccessLevelCode: the level while no device model is there.
    static constexpr int kNoLevel = 0;

    // The program's access state.
    static CAccessState& Current();

    int Level() const;
    void SetLevel(int level);

    // Empty until one is set: the device then gets the default device password.
    std::string Password() const;
    // At most 31 bytes; a longer one is not taken (false).
    bool SetPassword(std::string_view password);

    // Empty while the device has named none.
    std::string PasswordItem() const;
    void SetPasswordItem(std::string_view name);

    // At most 31 bytes each; a longer one is not taken (false).
    std::string OperatorPassword() const;
    bool SetOperatorPassword(std::string_view password);
    std::string ConfiguratorPassword() const;
    bool SetConfiguratorPassword(std::string_view password);

    // The operator (1002) or configurator (1003) level, any other level the user level; the
    // current password becomes that level's password (the default device password for the user).
    void SetAccessLevel(int level);
    // The current password, and at the operator or configurator level also that level's password.
    bool SetAccessPassword(std::string_view password);

    // The device model was built: the user level, both level passwords back to their placeholders.
    void InitForDeviceModel();
    // The device model was cleared: no level until a connection or a document sets one.
    void ClearLevel() { SetLevel(kNoLevel); }

    // Back to the start of the program: user level, no password, the placeholders, no password item.
    void Reset();

    // The settings "DefaultDevicePassword" and "CalibrationPassword" of section "Settings".
    static std::string DefaultDevicePassword();
    static std::string CalibrationPassword();

private:
    CAccessState() = default;

    mutable std::mutex m_mutex;
    int m_level = kAccessUser;
    std::string m_password;
    std::string m_operatorPassword{kPasswordPlaceholder};
    std::string m_configuratorPassword{kPasswordPlaceholder};
    std::string m_passwordItem;
};
