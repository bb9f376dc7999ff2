#include "app/service/MenuRefresh.h"

#include "comm/ComPort.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "model/Device.h"
#include "model/DeviceModelState.h"
#include "model/GroupType.h"
#include "model/ModelGuard.h"
#include "platform/Clock.h"
#include "model/ParamGroup.h"
#include "platform/SingleLock.h"

namespace {

// Its items are made when it is read.
constexpr int32_t kWriteLockedCap = 1000;

} // namespace

void CMenuRefresh::MarkEmptyGroupsUnread(CDevice& device)
{
    for (const auto& group : device.Groups()) {
        if (group->GetItemCount() == 0 && group->GetGroupType() != kGroupTypeMatrixSecondPage)
            group->SetNotYetRead(true);
    }
}

CMenuRefresh::Result CMenuRefresh::RefreshMenuFromDevice(CDevice& device, CComPort& port, CProgressLogDlg& progress,
                                                         int language, const std::string& currentName,
                                                         const Frame& frame)
{
    Result result;
    if (progress.IsCreated())
        return result;
    // The worker and a drawing walk the group list: none of them may see it half made. The guard
    // first and the port second, as the worker takes them: the other way round a worker's write
    // that holds the guard would wait out its time for the port and be dropped.
    CModelChangeLock change(device.ModelGuard());
    change.Lock(platform::kInfinite);
    platform::CSingleLock lock(&port.PortLock());
    if (!lock.Lock(kPortLockWaitMs))
        return result;
    progress.Create();
    progress.SetLanguage(language);
    progress.EnableStop(true);
    progress.AddLine(" ___________________________________________");
    progress.AddLine(LogText(&progress, "/     STARTS RECEIVING MENUROOT", "/     LUETAAN PÄÄMENU"));

    if (frame.setCurrentGroup)
        frame.setCurrentGroup(device.GetGroup(1));
    const int menuRead = device.ReadMenu(&port, true, true, &progress);
    change.Unlock();
    const bool read = menuRead != 0 && !port.IsCancelled() && !port.HasError();
    if (!read) {
        if (progress.IsCancelled()) {
            progress.AddStatusLine(ProgressStatus::kCancelled);
            port.ResetErrorFlags();
        }
        progress.DestroyWindow();
        return result;
    }
    if (frame.fillGroupList)
        frame.fillGroupList();
    MarkEmptyGroupsUnread(device);
    result.current = device.FindGroup(currentName);
    device.RenumberGroups();
    progress.DestroyWindow();
    CDeviceModelState& state = CDeviceModelState::Current();
    if (device.IsDeviceWriteLocked(&port, &progress) && state.WriteLevelCap() != kWriteLockedCap) {
        state.SetWriteLevelCap(kWriteLockedCap);
        result.repaint = true;
    }
    device.LinkDeviceModel();
    result.result = 1;
    return result;
}
