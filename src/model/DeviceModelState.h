#pragma once
// The program-wide values that the device model keeps while one model is active: the cap on write
// rights, the user-write option, the two-choice list of the item "ForceFlag" and the lock-exempt
// list that the access words were last applied with. The device sets them; every item reads them
// when it applies its access words or tells its format kind. Safe to use from any thread: the
// worker describes items while the user-interface thread relinks the model.

#include "common/AccessLevelCode.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CDeviceModelState {
public:
    // The state of the model in use.
    static CDeviceModelState& Current();

    // 1003, or 1000 while the connected relay reports its write lock.
    int32_t WriteLevelCap() const { return m_writeLevelCap.load(); }
    void SetWriteLevelCap(int32_t cap) { m_writeLevelCap.store(cap); }

    // Whether the user level may write at all (the "W" and "C" words).
    bool UserWriteOption() const { return m_userWrite.load(); }
    void SetUserWriteOption(bool on) { m_userWrite.store(on); }

    // The whole format text of "ForceFlag"; an ENUM item with exactly this text toggles.
    std::u16string ForceFlagChoices() const;
    void SetForceFlagChoices(std::u16string_view text);

    // The names that keep configurator rights under a lower cap, as last given to the access words.
    std::vector<std::string> LockExemptList() const;
    void SetLockExemptList(std::vector<std::string> names);
    bool IsLockExempt(std::string_view name) const;

    // Back to the start of the program.
    void Reset();

private:
    CDeviceModelState() = default;

    std::atomic<int32_t> m_writeLevelCap{kAccessConfigurator};
    std::atomic<bool> m_userWrite{true};
    mutable std::mutex m_mutex;
    std::u16string m_forceFlagChoices;
    std::vector<std::string> m_lockExempt;
};
