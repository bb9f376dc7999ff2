#pragma once
// What the end-to-end roads tell of a run the user was shown: the progress window's errors (the
// window closed as the user closes it once it lets them), message boxes, questions and the
// worker's reason for giving up (RoadShownErrors.h); how much slower a sanitizer build runs the
// roads (SanitizerSlowdown.h); and the line faults of a seeded run.

#include "app/frame/MainFrame.h"
#include "shell/ComThreadMailbox.h"

#include "FakeHost.h"
#include "RoadShownErrors.h"
#include "SanitizerSlowdown.h"
#include "stages/FaultPlan.h"

#include <algorithm>
#include <string>
#include <vector>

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
    void TakeProgressErrors(CMainFrame& frame) { ::TakeProgressErrors(frame.Progress(), progress); }
    // What the user was shown since the run began; empty when nothing was shown. A window still
    // open shows its log, whose last line the user reads.
    std::string Shown(const FakeHost& host, const CMainFrame& frame) const
    {
        return ::ShownErrors(host, frame.Progress(), progress, messagesBefore, questionsBefore);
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
