#pragma once
// A progress window that reports errors stays open for the user: the roads keep what it said and
// close it as the user would, once the operation lets it be closed.

#include "common/ProgressLogDlg.h"

#include <algorithm>
#include <string>
#include <vector>

inline void TakeProgressErrors(CProgressLogDlg& progress, std::vector<std::string>& errors)
{
    if (!progress.IsCreated() || progress.GetErrorCount() == 0)
        return;
    const std::vector<CProgressLogState::LogEntry> log = progress.State()->LogLines(0);
    for (const auto& entry : log) {
        if (entry.highlight && std::find(errors.begin(), errors.end(), entry.text.toStdString()) == errors.end())
            errors.push_back(entry.text.toStdString());
    }
    // An error counted without a highlighted line: the user reads the window's last line.
    if (errors.empty())
        errors.push_back("an error counted, the window ending \"" +
                         (log.empty() ? std::string() : log.back().text.toStdString()) + "\"");
    if (progress.State()->WindowState().buttonEnabled[CProgressLogState::kCloseButton])
        progress.State()->PressClose();
}
