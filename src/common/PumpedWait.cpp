/*
 * Waits by pumping, with the window's cancel flag as stop test; a null window never cancels.
 */
#include "common/PumpedWait.h"

#include "common/ProgressLogDlg.h"
#include "platform/Pump.h"

bool PumpedWait(uint32_t ms, const CProgressLogDlg* progress)
{
    const auto cancelled = [progress] { return progress != nullptr && progress->IsCancelled(); };
    return platform::PumpUntil(ms, cancelled) != platform::PumpEnd::Stopped;
}
