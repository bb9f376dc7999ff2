#pragma once
// What the end-to-end roads tell of a run the user was shown: the progress window's errors (the
// window closed as the user closes it once it lets them), message boxes, questions and the
// worker's reason for giving up; how much slower a sanitizer build runs the roads; and the line
// faults of a seeded run.

#include "app/frame/MainFrame.h"
#include "shell/ComThreadMailbox.h"

#include "FakeHost.h"
#include "stages/FaultPlan.h"

#include <algorithm>
#include <string>
#include <vector>

// Sanitizer builds run the program several times slower: the roads' bounds grow with them, so
// that a run fails on a hang and never on the machine's speed.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr uint32_t kRoadSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr uint32_t kRoadSlowdown = 4;
#else
inline constexpr uint32_t kRoadSlowdown = 1;
#endif
#else
inline constexpr uint32_t kRoadSlowdown = 1;
#endif

// The line faults of a seeded run: a garbled and a dropped byte in 1 % of the answers each, late
// answers (1 % inside the response time-out, 0.5 % past it).
inline void SeedLineFaults(sim::CFaultPlan& faults, uint32_t seed)
{
    faults.ByChance(0.01, seed, {.kind = sim::FaultKind::GarbleByte});
    faults.ByChance(0.01, seed * 7 + 1, {.kind = sim::FaultKind::DropByte});
    faults.ByChance(0.01, seed * 7 + 2, {.kind = sim::FaultKind::DelayFirstByte, .ms = 1500});
    faults.ByChance(0.005, seed * 7 + 3, {.kind = sim::FaultKind::DelayFirstByte, .ms = 4000});
}

struct RoadErrors {
    // The highlighted lines of a progress window that reports errors, kept; the window is closed
    // once its Close button is enabled.
    void TakeProgressErrors(CMainFrame& frame)
    {
        if (!frame.Progress().IsCreated() || frame.Progress().GetErrorCount() == 0)
            return;
        for (const auto& entry : frame.Progress().State()->LogLines(0)) {
            const std::string text = entry.text.toStdString();
            if (entry.highlight && std::find(progress.begin(), progress.end(), text) == progress.end())
                progress.push_back(text);
        }
        if (progress.empty())
            progress.push_back("an error counted in the progress window");
        if (frame.Progress().State()->WindowState().buttonEnabled[CProgressLogState::kCloseButton])
            frame.Progress().State()->PressClose();
    }
    // What the user was shown since the run began; empty when nothing was shown. A window still
    // open shows its log, whose last line the user reads.
    std::string Shown(const FakeHost& host, const CMainFrame& frame) const
    {
        std::string text;
        const std::vector<FakeHost::Message> messages = host.Messages();
        for (size_t i = messagesBefore; i < messages.size(); ++i)
            text += "message \"" + messages[i].text + "\"; ";
        const std::vector<FakeHost::Question> questions = host.Questions();
        for (size_t i = questionsBefore; i < questions.size(); ++i)
            text += "question " + std::to_string(questions[i].code) + "; ";
        for (const std::string& line : progress)
            text += "progress \"" + line + "\"; ";
        if (frame.Progress().IsCreated()) {
            const std::vector<CProgressLogState::LogEntry> log = frame.Progress().State()->LogLines(0);
            if (!log.empty())
                text += "progress window open, ending \"" + log.back().text.toStdString() + "\"; ";
        }
        if (const int reason = shell::Mailbox().AbortReason.load(); reason != 0)
            text += "worker gave up (" + std::to_string(reason) + "); ";
        return text;
    }
    // A new run: what was shown before it is not its own.
    void StartRun(const FakeHost& host)
    {
        progress.clear();
        messagesBefore = host.Messages().size();
        questionsBefore = host.Questions().size();
    }

    std::vector<std::string> progress;
    size_t messagesBefore = 0;
    size_t questionsBefore = 0;
};
