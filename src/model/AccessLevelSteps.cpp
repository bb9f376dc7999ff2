#include "model/AccessLevelSteps.h"

#include "comm/AccessState.h"
#include "common/AccessLevelCode.h"

#include <mutex>

namespace {

std::mutex g_dialogMutex;
AccessLevelDialog g_dialog;

} // namespace

void SetAccessLevel(int level)
{
    CAccessState& state = CAccessState::Instance();
    if (level == kAccessOperator || level == kAccessConfigurator) {
        state.SetLevel(level);
        return;
    }
    state.SetLevel(kAccessUser);
    // An empty password makes the port send the default device password.
    state.SetPassword({});
}

bool RunAccessLevelDialog(int level, CComPort* port)
{
    AccessLevelDialog dialog;
    {
        std::lock_guard lock(g_dialogMutex);
        dialog = g_dialog;
    }
    return dialog ? dialog(level, port) : false;
}

void SetAccessLevelDialog(AccessLevelDialog dialog)
{
    std::lock_guard lock(g_dialogMutex);
    g_dialog = std::move(dialog);
}
