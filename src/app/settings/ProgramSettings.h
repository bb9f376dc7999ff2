#pragma once
// The program options as the options dialog keeps them: every value of the section "Settings"
// and the two default passwords, which go to the desktop keyring. A password found in plain form
// in the profile (an older installation's) is used and moved into the keyring; a plain value is
// never written. Without a keyring the passwords stay in memory for the session and the user is
// told.

#include "shell/ProgramOptions.h"

#include <QString>

class ISecretStore;

namespace platform {
class CProfile;
}

class CProgramSettings {
public:
    static constexpr const char* kConfigPasswordKey = "DefaultConfigPassword";
    static constexpr const char* kOperatorPasswordKey = "DefaultOperatorPassword";

    // Reads every value (Load).
    CProgramSettings(platform::CProfile& profile, ISecretStore& secrets);

    void Load();
    // Writes every value, the passwords to the keyring; false when something was not stored.
    bool Save();

    ProgramOptions& Options() { return m_options; }
    const ProgramOptions& Options() const { return m_options; }
    const QString& ConfigPassword() const { return m_configPassword; }
    const QString& OperatorPassword() const { return m_operatorPassword; }
    void SetConfigPassword(const QString& password) { m_configPassword = password; }
    void SetOperatorPassword(const QString& password) { m_operatorPassword = password; }

    // The keyring could not be reached at the last load or save.
    bool KeyringUnavailable() const { return m_keyringUnavailable; }

private:
    QString LoadPassword(const QString& key, bool& plainLeft);
    bool SavePassword(const QString& key, const QString& value);

    platform::CProfile& m_profile;
    ISecretStore& m_secrets;
    ProgramOptions m_options;
    QString m_configPassword;
    QString m_operatorPassword;
    bool m_keyringUnavailable = false;
};
