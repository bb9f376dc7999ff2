/*
 * Loads and saves the options as a block and treats the two passwords separately, with the keyring
 * first and the profile as a source of old plain copies. Load and Save each reset the unavailable
 * flag, and the password helpers set it again when the keyring fails them. One message covers both
 * passwords.
 */
#include "app/settings/ProgramSettings.h"

#include "app/settings/SecretStore.h"
#include "common/Host.h"
#include "platform/Profile.h"

namespace {

const char* const kCaption = "Default passwords";
const char* const kPlainLeftText =
    "No desktop keyring could be reached. The default passwords found in the settings file are used "
    "for this session and left there as they were; they move into the keyring once one is available.";
const char* const kSessionOnlyText =
    "No desktop keyring could be reached, so the default passwords are kept for this session only.";

} // namespace

CProgramSettings::CProgramSettings(platform::CProfile& profile, ISecretStore& secrets)
    : m_profile(profile), m_secrets(secrets)
{
    Load();
}

void CProgramSettings::Load()
{
    m_options = ProgramOptions::Read(m_profile);
    m_keyringUnavailable = false;
    bool plainLeft = false;
    m_configPassword = LoadPassword(kConfigPasswordKey, plainLeft);
    m_operatorPassword = LoadPassword(kOperatorPasswordKey, plainLeft);
    if (plainLeft)
        IHost::Current().ShowSystemMessage(kPlainLeftText, kCaption, SystemIcon::Warning);
}

QString CProgramSettings::LoadPassword(const QString& key, bool& plainLeft)
{
    const ISecretStore::ReadResult stored = m_secrets.Read(key);
    const bool plain = m_profile.HasValue(kSettingsSection, key);
    if (stored.status == ISecretStore::Status::Unavailable)
        m_keyringUnavailable = true;
    // The keyring's value wins over a plain copy, which is then deleted without being compared.
    if (stored.status == ISecretStore::Status::Found) {
        if (plain)
            m_profile.DeleteValue(kSettingsSection, key);
        return stored.value;
    }
    if (!plain)
        return {};
    const QString value = m_profile.GetString(kSettingsSection, key);
    // Writing is tried only after a definite NotFound; with an unreachable keyring the right side
    // is skipped. The plain copy is deleted only after the write succeeded, so the password is not
    // lost in between.
    if (stored.status == ISecretStore::Status::NotFound && m_secrets.Write(key, value)) {
        m_profile.DeleteValue(kSettingsSection, key);
    } else {
        m_keyringUnavailable = true;
        plainLeft = true;
    }
    return value;
}

// Both passwords are tried before the results are combined, so a failure of the first does not
// keep the second from being stored.
bool CProgramSettings::Save()
{
    bool saved = m_options.Write(m_profile);
    m_keyringUnavailable = false;
    const bool config = SavePassword(kConfigPasswordKey, m_configPassword);
    const bool oper = SavePassword(kOperatorPasswordKey, m_operatorPassword);
    // Comes after the passwords so that deleted plain copies are included in the sync.
    m_profile.Sync();
    if (!config || !oper)
        IHost::Current().ShowSystemMessage(kSessionOnlyText, kCaption, SystemIcon::Warning);
    return saved && config && oper;
}

// An empty value removes the keyring entry instead of storing an empty secret.
bool CProgramSettings::SavePassword(const QString& key, const QString& value)
{
    const bool stored = value.isEmpty() ? m_secrets.Remove(key) : m_secrets.Write(key, value);
    const bool plain = m_profile.HasValue(kSettingsSection, key);
    // A plain copy goes once the keyring holds the value, or once the user replaced it; an
    // unchanged one stays until a keyring can take it.
    if (plain && (stored || m_profile.GetString(kSettingsSection, key) != value))
        m_profile.DeleteValue(kSettingsSection, key);
    // The flag and the result can differ: an empty password whose removal failed sets the flag but
    // returns true, so Save shows no warning for it.
    if (!stored)
        m_keyringUnavailable = true;
    // An empty password that cannot be removed from an unreachable keyring loses nothing.
    return stored || value.isEmpty();
}
