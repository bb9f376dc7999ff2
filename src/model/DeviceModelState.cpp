/*
 * Keeps the one state object the program shares. The two atomics stand alone, while the format
 * text and the name list sit behind one mutex and are copied out under it, so a caller works on
 * its own copy.
 */
#include "model/DeviceModelState.h"

#include <algorithm>

CDeviceModelState& CDeviceModelState::Current()
{
    static CDeviceModelState state;
    return state;
}

std::u16string CDeviceModelState::ForceFlagChoices() const
{
    std::lock_guard lock(m_mutex);
    return m_forceFlagChoices;
}

void CDeviceModelState::SetForceFlagChoices(std::u16string_view text)
{
    // The model keeps at most 255 characters of it.
    constexpr std::size_t kLongest = 255;
    std::lock_guard lock(m_mutex);
    // A shorter text passes whole, since substr stops at its end; of 300 units the first 255 stay.
    m_forceFlagChoices.assign(text.substr(0, kLongest));
}

std::vector<std::string> CDeviceModelState::LockExemptList() const
{
    std::lock_guard lock(m_mutex);
    return m_lockExempt;
}

void CDeviceModelState::SetLockExemptList(std::vector<std::string> names)
{
    std::lock_guard lock(m_mutex);
    m_lockExempt = std::move(names);
}

bool CDeviceModelState::IsLockExempt(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_lockExempt.begin(), m_lockExempt.end(), name) != m_lockExempt.end();
}

void CDeviceModelState::Reset()
{
    // The atomics change before the lock is taken, so another thread can briefly see the new cap
    // with the old lists.
    m_writeLevelCap.store(kAccessConfigurator);
    m_userWrite.store(true);
    std::lock_guard lock(m_mutex);
    m_forceFlagChoices.clear();
    m_lockExempt.clear();
}
