/*
 * Builds the worker's event set and waits on it through an array of pointers whose order matches
 * CommEvent, so the index returned by the wait is the request itself.
 */
#include "shell/CommEvents.h"

namespace shell {

CCommEvents::CCommEvents()
{
    for (int i = 0; i < kCommEventCount; ++i)
        m_handles[static_cast<std::size_t>(i)] = &m_events[static_cast<std::size_t>(i)];
}

int CCommEvents::Wait(uint32_t timeoutMs)
{
    const int index = platform::WaitForEvents(m_handles, timeoutMs);
    return index == platform::kWaitTimeout ? -1 : index;
}

void CCommEvents::ResetAll()
{
    for (platform::CEvent& event : m_events)
        event.ResetEvent();
}

CCommEvents& CCommEvents::Current()
{
    static CCommEvents events;
    return events;
}

} // namespace shell
