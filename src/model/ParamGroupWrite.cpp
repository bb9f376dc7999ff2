// CParamGroup: writing the items of a group by write mode, and reading them back afterwards.

#include "model/ParamGroup.h"

#include "comm/ComPort.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "model/Device.h"
#include "model/GroupType.h"
#include "shell/ComThreadMailbox.h"

namespace {

// A frame-only group is never compared or written, whichever class stands for it.
constexpr std::string_view kTitleGroup = "ZCTitle";
// A written group refreshes itself this long after its last write.
constexpr uint32_t kRefreshDelayMs = 1500;
// Items and groups read back after a write.
constexpr uint32_t kReadBackMask = 135;
constexpr int kSeparatorStatus = 6;

} // namespace

uint32_t CParamGroup::WriteMaskOf(int mode)
{
    switch (mode) {
    case kWriteModeChanged:
        return 103;
    case kWriteModeLinked:
        return 365;
    case kWriteModeSilent:
        return 359;
    default:
        return 109;
    }
}

bool CParamGroup::WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog)
{
    if (m_groupType == kGroupTypeFrameOnly)
        return true;
    if (progress != nullptr && progress->IsCreated()) {
        progress->SetSubRange(0, GetItemCount());
        progress->SetSubPos(0);
    }
    if (port == nullptr || port->KeepAlive() == 0)
        return false;
    bool written = false;
    for (std::size_t at = 0; at < m_items.size(); ++at) {
        // No drawing reads an item while its write changes its value and marks; between two
        // items a drawing gets its turn.
        const PageLock page(m_pageMutex);
        const WriteStop stop = WriteItem(*port, progress, mode, changeLog, at, written);
        if (stop != WriteStop::None)
            return stop == WriteStop::Ended;
    }
    // The items after the device stopped answering were not written either.
    if (port->HasError() && !port->IsResponding())
        return false;
    if (GetName() == kTitleGroup || m_groupType == kGroupTypeMimic)
        return true;
    if (!written)
        return true;
    const bool refreshAfterWrite = port->Settings().refreshAfterWrite;
    if (refreshAfterWrite && progress != nullptr && mode == kWriteModeChanged)
        RefreshAfterWrite(*port, progress);
    else if (HasChanges() && (refreshAfterWrite || mode != kWriteModeChanged))
        ReadBack(*port, progress); // not read item by item above, nor by the delayed refresh
    return true;
}

CParamGroup::WriteStop CParamGroup::WriteItem(CComPort& port, CProgressLogDlg* progress, int mode,
                                              CChangeLog* changeLog, std::size_t at, bool& written)
{
    CParameter& item = *m_items[at];
    if (progress != nullptr)
        progress->StepSub();
    bool thisWritten = false;
    const bool command = item.TestWriteFlags(kWriteCommand);
    if (!(mode != kWriteModeChanged && command) && IsItemEnabled(item)) {
        CDevice* device = GetDevice();
        if (item.WriteValue(&port, WriteMaskOf(mode), changeLog, device, this, progress) == 2) {
            if (device != nullptr) {
                device->MarkGroupsUsing(item);
                if (device->IsMenuReloadItem(item.GetName()))
                    shell::Mailbox().MenuRefreshNeeded.store(true);
            }
            ScheduleRefresh(kRefreshDelayMs);
            written = true;
            thisWritten = true;
        }
    }
    if (progress != nullptr && progress->IsCancelled())
        return WriteStop::Ended;
    if (port.IsAborted())
        return WriteStop::Ended;
    if (!port.IsOpen())
        return WriteStop::Failed;
    if (!port.Settings().refreshAfterWrite && mode == kWriteModeChanged && thisWritten) {
        // Read back at once, with a read-only item just before it (a value the setting changes).
        item.ReadValue(&port, kReadBackMask, progress);
        if (at > 0 && m_items[at - 1]->IsReadOnly())
            m_items[at - 1]->ReadValue(&port, kReadBackMask, progress);
    }
    return WriteStop::None;
}

void CParamGroup::RefreshAfterWrite(CComPort& port, CProgressLogDlg* progress)
{
    progress->AddStatusLine(kSeparatorStatus);
    progress->AddLine(LogText(progress, "/     REFRESH SETTINGS FROM DEVICE", "/     LUETAAN ASETUKSET LAITTEELTA"));
    ReadBack(port, progress);
}

// Also while the group still holds changes (a refused value, an edit this mode does not write):
// the read mask takes only synchronised items, and the merge keeps every element the user
// changed, so what the relay made of the written values (rounded, limited) is shown and the
// pending edits stay. The delayed refresh would not come for such a group.
void CParamGroup::ReadBack(CComPort& port, CProgressLogDlg* progress)
{
    if (m_groupType == kGroupTypeItemTable)
        ReadValues(&port, progress, false, kReadBackMask);
    else
        Refresh(&port, progress, false, kReadBackMask);
}
