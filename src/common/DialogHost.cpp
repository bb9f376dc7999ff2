#include "common/DialogHost.h"

#include "common/DialogModel.h"

#include <atomic>

namespace {
CSilentDialogHost g_silent;
std::atomic<IDialogHost*> g_host{nullptr};
} // namespace

IDialogHost& IDialogHost::Current()
{
    IDialogHost* host = g_host.load();
    return host != nullptr ? *host : g_silent;
}

void IDialogHost::SetCurrent(IDialogHost* host)
{
    g_host.store(host);
}

int CSilentDialogHost::RunModal(CDialogModel& dialog)
{
    dialog.StartModal();
    if (!dialog.IsEnded())
        dialog.UserClose();
    // A dialog that cannot be closed (its Cancel disabled) still ends: nobody is there to wait for.
    if (!dialog.IsEnded())
        dialog.EndDialog(CDialogModel::kIdCancel);
    return dialog.Result();
}
