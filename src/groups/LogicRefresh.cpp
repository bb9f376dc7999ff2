// CLogicGroup: reading, refreshing, comparing and loading the group, and the live status of the
// gates from the function status item.
#include "groups/LogicGroup.h"

#include "groups/OutputMatrixGroup.h"

#include "comm/ComPort.h"
#include "common/LineTools.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/CompareResultGroup.h"
#include "model/Device.h"
#include "platform/Pump.h"
#include "platform/SingleLock.h"

#include <cstdio>

namespace {

struct StatusLine {
    int block = 0;
    int gate = 0;
    int count = 0;
    int state = 0;
    int delayMs = 0;
    int output = 0;
};

// Fields missing from a line count as 0; the block and gate numbers are not checked.
StatusLine ParseStatusLine(std::string_view line)
{
    StatusLine parsed;
    const std::string text(line);
    std::sscanf(text.c_str(), "[%9d][%9d] C=%9d T=%9d D=%9dms O=%9d", &parsed.block, &parsed.gate, &parsed.count,
                &parsed.state, &parsed.delayMs, &parsed.output);
    return parsed;
}

} // namespace

void CLogicGroup::ReadFunctionSettings()
{
    const std::lock_guard lock(m_modelMutex);
    ReadFunctionSettingsLocked();
}

void CLogicGroup::ReadFunctionSettingsLocked()
{
    const CParameter* status = GetParam(kStatusItem);
    const std::string text = status == nullptr ? std::string() : Utf16ToUtf8(status->GetValueList().GetText());
    const std::vector<std::string_view> lines = SplitLines(text);
    std::size_t n = 0;
    for (const auto& block : m_model->blocks) {
        for (const auto& gate : block->Gates()) {
            const StatusLine line = n < lines.size() ? ParseStatusLine(lines[n]) : StatusLine{};
            ++n;
            gate->live.count.store(line.count);
            gate->live.state.store(line.state);
            gate->live.delayMs.store(line.delayMs);
            gate->live.output.store(line.output);
        }
    }
}

int CLogicGroup::Poll(CComPort* port, CProgressLogDlg* progress)
{
    // A rebuild or an edit holds the model: this poll is skipped.
    std::unique_lock lock(m_modelMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return 0;
    CParameter* program = GetParam(kProgramItem);
    CParameter* status = GetParam(kStatusItem);
    COutputMatrixGroup* matrix = Matrix();
    // The program's changed mark is cleared by a write, which holds the port: it is looked at
    // only while the port is free.
    platform::CSingleLock portLock(port == nullptr ? nullptr : &port->PortLock());
    const bool portFree = port != nullptr && portLock.Lock(0);
    if (program != nullptr && status != nullptr && (portFree || port == nullptr)) {
        if (program->TestWriteFlags(kWriteChanged)) {
            // The relay still runs the program before the edit: its status would not fit.
            status->GetValueList().SetText(u"");
            if (matrix != nullptr)
                matrix->ReadActiveSignals(nullptr, progress);
        } else if (portFree) {
            status->ReadFromDevice(*port, 0, true, progress);
            if (matrix != nullptr)
                matrix->ReadActiveSignals(port, progress);
        }
    }
    ReadFunctionSettingsLocked();
    return 1;
}

int CLogicGroup::Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask)
{
    if (mask == kPollMask)
        return IsDrawing() ? 0 : Poll(port, progress);
    // Drawing walks the blocks under the page lock: the new model is swapped in under it. The
    // model lock keeps the poll out while the items change. A read is not given up for a drawing
    // of a moment: after a write it is what drops the gates the program left out from the page.
    PageLock pageLock;
    platform::PumpUntil(
        CDevice::kDrawingWaitMs, [port] { return port != nullptr && port->IsAborted(); },
        [&] {
            pageLock = TryPageLock();
            return pageLock.owns_lock();
        });
    // Held, the drawing flag is this thread's own: a drawing from inside its own read.
    if (!pageLock.owns_lock() || IsDrawing())
        return 0;
    const std::lock_guard lock(m_modelMutex);
    const int result = CParamGroup::Refresh(port, progress, descriptionsInstead, mask);
    RebuildLocked();
    ReadFunctionSettingsLocked();
    return result;
}

bool CLogicGroup::ReadParamInfos(CComPort* port, CProgressLogDlg* progress)
{
    const bool result = CParamGroup::ReadParamInfos(port, progress);
    BuildModel();
    ReadFunctionSettings();
    return result;
}

bool CLogicGroup::LoadFromDocument(CSettingsTextFile& file)
{
    if (!CParamGroup::LoadFromDocument(file))
        return false;
    BuildModel();
    return true;
}

int CLogicGroup::CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                 CCompareResultGroup* result)
{
    return CompareWithDevice(port, progress, readMask, writeMask, result) ? kCompareDifferent : kCompareSame;
}

bool CLogicGroup::CompareWithDevice(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                    CCompareResultGroup* result)
{
    BeginCompareProgress(progress);
    CParameter* program = GetParam(kProgramItem);
    if (port == nullptr || program == nullptr || !port->CheckAlive(false, progress))
        return false;
    port->KeepAlive();
    std::string text;
    if ((program->CompareSettings(port, &text, readMask, writeMask, progress) & kCompareDifferent) == 0)
        return false;
    if (result != nullptr)
        result->AddDifference(GetDescription(), "");
    return true;
}
