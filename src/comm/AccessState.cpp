#include "comm/AccessState.h"

#include "common/QtText.h"
#include "platform/Profile.h"

namespace {

std::string Setting(const char* key, const char* fallback)
{
    const platform::CProfile* profile = platform::CProfile::Current();
    if (profile == nullptr)
        return fallback;
    return QStringToUtf8(profile->GetString("Settings", key, QString::fromLatin1(fallback)));
}

} // namespace

CAccessState& CAccessState::Current()
{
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
    if (password.size() > kLongestPassword)
        return false;
    std::lock_guard lock(m_mutex);
    m_password.assign(password);
    return true;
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

void CAccessState::Reset()
{
    std::lock_guard lock(m_mutex);
    m_level = kAccessUser;
    m_password.clear();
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
