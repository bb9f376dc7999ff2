#pragma once
// The fourteen request events of the communication worker thread, one auto-reset event per
// CommEvent, made once and living as long as the program. A requester only signals; a request
// signalled again before the worker took it is served once. The worker waits for any of them and
// takes the lowest signalled one first.

#include "shell/CommEvent.h"

#include "platform/Event.h"

#include <array>
#include <cstdint>

namespace shell {

class CCommEvents {
public:
    // The program's one set.
    static CCommEvents& Current();

    CCommEvents();
    CCommEvents(const CCommEvents&) = delete;
    CCommEvents& operator=(const CCommEvents&) = delete;

    void Signal(CommEvent event) { m_events[event].SetEvent(); }
    void Reset(CommEvent event) { m_events[event].ResetEvent(); }
    bool IsSignalled(CommEvent event) const { return m_events[event].IsSignalled(); }
    // The event object itself, for a view that signals it directly.
    platform::CEvent& Event(CommEvent event) { return m_events[event]; }

    // Waits until one is signalled and takes it: the lowest index when several are; -1 when
    // `timeoutMs` passed first.
    int Wait(uint32_t timeoutMs = platform::kInfinite);
    // Every event back to not signalled.
    void ResetAll();

private:
    std::array<platform::CEvent, kCommEventCount> m_events;
    std::array<platform::CEvent*, kCommEventCount> m_handles{};
};

} // namespace shell
