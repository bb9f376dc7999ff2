#pragma once
// The loader's log lines: to the progress window when there is one; a line reporting a failed
// device step also goes into its error list.

#include "common/ProgressLogDlg.h"

#include <cstdint>
#include <string_view>

namespace loader_log {

// An address as the log's "%06lX" takes it.
inline unsigned long Hex(uint32_t address)
{
    return address;
}

inline void Log(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

inline void LogError(CProgressLogDlg* progress, std::string_view text)
{
    if (progress == nullptr)
        return;
    progress->AddLine(text);
    progress->AddError(text);
}

inline void Status(CProgressLogDlg* progress, int code)
{
    if (progress != nullptr)
        progress->AddStatusLine(code);
}

inline bool Cancelled(const CProgressLogDlg* progress)
{
    return progress != nullptr && progress->IsCancelled();
}

} // namespace loader_log
