#pragma once
// The program-wide flags through which the communication worker and other device code report to
// the main frame's timer. The frame reads and clears them without a lock, so each is atomic; the
// worker thread and the frame's timers own their meaning, the model only raises the two it knows
// of (a menu to be read again, a restart to be asked for).

#include <atomic>
#include <cstdint>

namespace shell {

// The values of AbortReason.
inline constexpr int kAbortRecordReadFailed = 5;  // a record read ended with errors
inline constexpr int kAbortNoAnswer = 6;          // the relay no longer answers

struct ComThreadMailbox {
    std::atomic<bool> RedrawParamView{false};
    std::atomic<bool> RedrawCaption{false};
    std::atomic<bool> DisconnectRequest{false};
    std::atomic<bool> RebootNeeded{false};
    std::atomic<bool> AskRebootNow{false};
    std::atomic<bool> RebootQuestionShown{false};
    // A written item is one whose change makes the frame read the menu again.
    std::atomic<bool> MenuRefreshNeeded{false};
    // A written item asks for a restart of the device (its access words hold "AutoBoot").
    std::atomic<bool> BootPending{false};
    std::atomic<bool> AutoReadRecords{false};
    std::atomic<bool> ThreadRunning{false};
    std::atomic<uint32_t> LastActivityTick{0};
    std::atomic<uint32_t> LastPollMs{0};
    std::atomic<int> ResumeWriteEvent{-1};
    // Why the connection was given up, for the commands that look after it: 0 none yet.
    std::atomic<int> AbortReason{0};

    // Every flag back to its start.
    void Reset();
};

// The one mailbox of the program.
ComThreadMailbox& Mailbox();

} // namespace shell
