#pragma once
// What the user of an end-to-end road was shown of a failure, gathered the same way by every road:
// the progress window's errors (the window closed as the user would, once it lets itself be
// closed), message boxes, questions and the worker's reason for giving up.

#include "common/ProgressLogDlg.h"
#include "shell/ComThreadMailbox.h"

#include "FakeHost.h"
#include "ProgressWindowErrors.h"

#include <algorithm>
#include <string>
#include <vector>

// Everything shown since the host held `messagesBefore` messages and `questionsBefore` questions;
// empty when nothing was shown.
inline std::string ShownErrors(const FakeHost& host, const CProgressLogDlg& progress, const std::vector<std::string>& errors,
                               size_t messagesBefore = 0, size_t questionsBefore = 0)
{
    std::string text;
    const std::vector<FakeHost::Message> messages = host.Messages();
    for (size_t i = messagesBefore; i < messages.size(); ++i)
        text += "message \"" + messages[i].text + "\"; ";
    const std::vector<FakeHost::Question> questions = host.Questions();
    for (size_t i = questionsBefore; i < questions.size(); ++i)
        text += "question " + std::to_string(questions[i].code) + "; ";
    for (const std::string& line : errors)
        text += "progress \"" + line + "\"; ";
    // A window still open shows its log to the user, who reads its last line.
    if (progress.IsCreated()) {
        const std::vector<CProgressLogState::LogEntry> log = progress.State()->LogLines(0);
        if (!log.empty())
            text += "progress window open, ending \"" + log.back().text.toStdString() + "\"; ";
    }
    if (const int reason = shell::Mailbox().AbortReason.load(); reason != 0)
        text += "worker gave up (" + std::to_string(reason) + "); ";
    return text;
}
