#include "model/AccessLevelSteps.h"

#include "shell/AccessLevelChange.h"

#include <mutex>
#include <optional>

namespace {

std::mutex g_dialogMutex;
AccessLevelDialog g_dialog;

} // namespace

bool RunAccessLevelDialog(int level, CComPort* port)
{
    AccessLevelDialog dialog;
    {
        std::lock_guard lock(g_dialogMutex);
        dialog = g_dialog;
    }
    if (dialog)
        return dialog(level, port);
    return AskAccessLevel(level, std::nullopt, std::nullopt, port);
}

void SetAccessLevelDialog(AccessLevelDialog dialog)
{
    std::lock_guard lock(g_dialogMutex);
    g_dialog = std::move(dialog);
}
