#pragma once
// The frame's window timers as the connection logic starts and stops them: the frame's logic says
// which timer runs and at which period, the window keeps the timers and calls the frame's tick
// handlers (CConnectionTicks::OnTimer and its entry points) when they fire. Tests record the calls.

#include <cstdint>

class IFrameTimers {
public:
    // The frame's timer ids.
    static constexpr int kViewRefresh = 1;
    static constexpr int kRecorderPoll = 2;
    static constexpr int kMailbox = 4;
    static constexpr int kConnectProgress = 6;
    static constexpr int kBootPending = 7;
    static constexpr int kIdleDisconnect = 8;

    virtual ~IFrameTimers() = default;

    // Starts timer `id` with `periodMs`, or restarts it with that period.
    virtual void SetTimer(int id, uint32_t periodMs) = 0;
    virtual void KillTimer(int id) = 0;
};

// No timers: a frame without a window.
class CNoFrameTimers : public IFrameTimers {
public:
    void SetTimer(int, uint32_t) override {}
    void KillTimer(int) override {}
};
