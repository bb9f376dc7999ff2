/*
 * Runs the access-level dialog for a caller, and changes a port's access level while holding its
 * lock.
 */
#include "shell/AccessLevelChange.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "platform/SingleLock.h"
#include "shell/AccessLevelDlg.h"

namespace {
constexpr uint32_t kPortLockMs = 100;
} // namespace

bool AskAccessLevel(int level, std::optional<std::string_view> configuratorPassword,
                    std::optional<std::string_view> operatorPassword, CComPort* port)
{
    CAccessLevelDlg dialog;
    dialog.Init(level, configuratorPassword, operatorPassword, port);
    dialog.DoModal();
    return !dialog.IsFailed();
}

bool ApplyAccessLevelChange(CComPort& port, bool locked, const ChangeAccessLevelFunction& changeAccessLevel)
{
    // The guard holds the lock until return, so the password item check and the callback both run
    // under it; a busy lock gives up after 100 ms.
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(kPortLockMs))
        return false;
    if (CAccessState::Current().PasswordItem().empty())
        return false;
    return changeAccessLevel(port, !locked) != 0;
}
