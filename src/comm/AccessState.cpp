/*
 * Holds one process-wide record of the access level and passwords, read and changed under a single
 * mutex. Getters return copies, so a caller keeps no reference into state that another thread may
 * change. Passwords handed in pass one length check before they are stored, and a change of level
 * copies that level's password into the current one. The two settings are looked up at each call
 * and not kept here.
 */
#include "comm/AccessState.h"

#include "common/QtText.h"
#include "platform/Profile.h"

namespace {

// Works without a current profile too: the fallback is then the answer as it stands.
std::string Setting(const char* key, const char* fallback)
{
    const platform::CProfile* profile = platform::CProfile::Current();
    if (profile == nullptr)
        return fallback;
    return QStringToUtf8(profile->GetString("Settings", key, QString::fromLatin1(fallback)));
}

// The caller must hold the mutex, since the slot belongs to the shared state. A refused password
// leaves the slot as it was.
bool Store(std::string& slot, std::string_view password)
{
    if (password.size() > CAccessState::kLongestPassword)
        return false;
    slot.assign(password);
    return true;
}

} // namespace

CAccessState& CAccessState::Current()
{
    // Built on the first call, and only once even when several threads arrive together.
    static CAccessState state;
    return state;
}

int CAccessState::Level() const
{
    std::lock_guard lock(m_mutex);
    return m_level;
}

void CAccessState::SetLevel(int level)
{
    std::lock_guard lock(m_mutex);
    m_level = level;
}

std::string CAccessState::Password() const
{
    std::lock_guard lock(m_mutex);
    return m_password;
}

bool CAccessState::SetPassword(std::string_view password)
{
    std::lock_guard lock(m_mutex);
    return Store(m_password, password);
}

std::string CAccessState::PasswordItem() const
{
    std::lock_guard lock(m_mutex);
    return m_passwordItem;
}

void CAccessState::SetPasswordItem(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    m_passwordItem.assign(name);
}

std::string CAccessState::OperatorPassword() const
{
    std::lock_guard lock(m_mutex);
    return m_operatorPassword;
}

bool CAccessState::SetOperatorPassword(std::string_view password)
{
    std::lock_guard lock(m_mutex);
    return Store(m_operatorPassword, password);
}

std::string CAccessState::ConfiguratorPassword() const
{
    std::lock_guard lock(m_mutex);
    return m_configuratorPassword;
}

bool CAccessState::SetConfiguratorPassword(std::string_view password)
{
    std::lock_guard lock(m_mutex);
    return Store(m_configuratorPassword, password);
}

void CAccessState::SetAccessLevel(int level)
{
    // Read before the lock: the setting comes from the profile.
    const std::string userPassword = DefaultDevicePassword();
    std::lock_guard lock(m_mutex);
    if (level == kAccessOperator) {
        m_level = level;
        m_password = m_operatorPassword;
    } else if (level == kAccessConfigurator) {
        m_level = level;
        m_password = m_configuratorPassword;
    } else {
        m_level = kAccessUser;
        // Too long to be the current password: none, and the port sends the setting itself.
        if (!Store(m_password, userPassword))
            m_password.clear();
    }
}

bool CAccessState::SetAccessPassword(std::string_view password)
{
    std::lock_guard lock(m_mutex);
    if (!Store(m_password, password))
        return false;
    // The level's own slot follows the current password; otherwise a later SetAccessLevel to the
    // same level would bring the older one back. The length was checked above, so a plain
    // assignment will do.
    if (m_level == kAccessOperator)
        m_operatorPassword.assign(password);
    else if (m_level == kAccessConfigurator)
        m_configuratorPassword.assign(password);
    return true;
}

// Unlike Reset, this leaves the current password and the password item as they are.
void CAccessState::InitForDeviceModel()
{
    std::lock_guard lock(m_mutex);
    m_level = kAccessUser;
    m_operatorPassword.assign(kPasswordPlaceholder);
    m_configuratorPassword.assign(kPasswordPlaceholder);
}

void CAccessState::Reset()
{
    std::lock_guard lock(m_mutex);
    m_level = kAccessUser;
    m_password.clear();
    m_operatorPassword.assign(kPasswordPlaceholder);
    m_configuratorPassword.assign(kPasswordPlaceholder);
    m_passwordItem.clear();
}

std::string CAccessState::DefaultDevicePassword()
{
    return Setting("DefaultDevicePassword", "8531");
}

std::string CAccessState::CalibrationPassword()
{
    return Setting("CalibrationPassword", "70826");
}
