#pragma once
// The program-wide access state that the device commands read and the access-level code sets:
// the current access level, the current device password and the name of the device's password
// item. The default device password and the calibration password are program settings. Safe to
// use from any thread.

#include "common/AccessLevelCode.h"

#include <mutex>
#include <string>
#include <string_view>

class CAccessState {
public:
    static constexpr size_t kLongestPassword = 31;
    static constexpr std::string_view kDefaultPasswordItem = "pwd";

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

    // Back to the start of the program: user level, no password, no password item.
    void Reset();

    // The settings "DefaultDevicePassword" and "CalibrationPassword" of section "Settings".
    static std::string DefaultDevicePassword();
    static std::string CalibrationPassword();

private:
    CAccessState() = default;

    mutable std::mutex m_mutex;
    int m_level = kAccessUser;
    std::string m_password;
    std::string m_passwordItem;
};
