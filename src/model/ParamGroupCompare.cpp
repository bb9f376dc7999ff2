// CParamGroup: comparing the items of a group with the device, rows of the result for those that
// differ and for those that could not be compared.

#include "model/ParamGroup.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"
#include "model/CompareResultGroup.h"
#include "model/GroupType.h"

namespace {

// The window of a comparison made without one.
constexpr int kCompareOperation = 8;
// The row of an item, or group, that could not be compared.
constexpr std::string_view kFailedRow = "-\tFAILED";

} // namespace

void CParamGroup::BeginCompareProgress(CProgressLogDlg* progress) const
{
    if (progress == nullptr)
        return;
    if (!progress->IsCreated()) {
        progress->Create();
        progress->SetOperation(kCompareOperation);
    }
    progress->StepIt();
    progress->SetSubRange(0, GetItemCount());
    // The lower bar starts over for each group, not from where the group before left it.
    progress->SetSubPos(0);
}

int CParamGroup::CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                 CCompareResultGroup* result)
{
    if (m_groupType == kGroupTypeFrameOnly)
        return kCompareSame;
    BeginCompareProgress(progress);
    // A device that does not answer has compared nothing: that is no "no difference".
    if (port == nullptr || !port->CheckAlive(false, progress) || port->KeepAlive() == 0) {
        if (result != nullptr)
            result->AddDifference(GetDescription(), kFailedRow);
        return kCompareIncomplete;
    }
    int flags = kCompareSame;
    for (const auto& item : m_items) {
        if (progress != nullptr) {
            progress->StepSub();
            if (progress->IsCancelled())
                return flags | kCompareIncomplete;
        }
        if (item->TestWriteFlags(kWriteCommand))
            continue;
        std::string text;
        const int found = item->CompareSettings(port, &text, readMask, writeMask, progress);
        flags |= found;
        if (port->IsAborted() || port->IsCancelled() || !port->IsOpen())
            return flags | kCompareIncomplete;
        if (result != nullptr && (found & kCompareIncomplete) != 0)
            result->AddDifference(item->CompareRowName(), kFailedRow);
        else if (result != nullptr && (found & kCompareDifferent) != 0)
            result->AddDifference(item->CompareRowName(), text);
        // A device that stopped answering leaves the rest uncompared.
        if (port->HasError() && !port->IsResponding())
            return flags | kCompareIncomplete;
        if (progress != nullptr && progress->IsCancelled())
            return flags | kCompareIncomplete;
    }
    return flags;
}
