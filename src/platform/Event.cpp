/*
 * Implements events that one thread can await singly or several at a time. A single wait sleeps on
 * the event's own condition variable; a wait on several registers a waiter from its stack with
 * each event, then scans them and sleeps until poked. Both take the signal through TryTake under
 * the event's mutex, so an auto-reset signal goes to one taker.
 */
#include "platform/Event.h"

#include <algorithm>

namespace platform {

// A wait on several events registers one of these with each of them; any SetEvent wakes it.
struct MultiWaiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool poked = false;

    void Poke()
    {
        {
            std::lock_guard lock(mutex);
            poked = true;
        }
        wake.notify_one();
    }
};


CEvent::CEvent(bool initiallySignalled, bool manualReset)
    : m_signalled(initiallySignalled), m_manualReset(manualReset)
{
}

void CEvent::SetEvent()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
        // Poke under the event's lock: a waiter detaches under this lock before it goes away.
        for (MultiWaiter* w : m_waiters)
            w->Poke();
    }
    if (m_manualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void CEvent::ResetEvent()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

bool CEvent::IsSignalled() const
{
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

bool CEvent::TryTake()
{
    // An empty take is normal for WaitForEvents: another thread may have consumed the signal
    // between the poke and the scan.
    if (!m_signalled)
        return false;
    if (!m_manualReset)
        m_signalled = false;
    return true;
}

bool CEvent::Lock(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (timeoutMs == platform::kInfinite) {
        m_changed.wait(lock, [this] { return m_signalled; });
        // The wait returns with the mutex held and the event signalled, so this take succeeds.
        return TryTake();
    }
    if (!m_changed.wait_for(lock, platform::RealDuration(timeoutMs), [this] { return m_signalled; }))
        return false;
    return TryTake();
}

void CEvent::Attach(MultiWaiter* waiter)
{
    std::lock_guard lock(m_mutex);
    m_waiters.push_back(waiter);
}

void CEvent::Detach(MultiWaiter* waiter)
{
    std::lock_guard lock(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
}

int WaitForEvents(std::span<CEvent* const> events, uint32_t timeoutMs)
{
    MultiWaiter waiter;
    for (CEvent* e : events)
        e->Attach(&waiter);

    // One deadline serves all rounds, so pokes whose signal someone else took don't prolong the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + platform::RealDuration(timeoutMs);
    int result = kWaitTimeout;
    for (;;) {
        {
            // Released before the scan: SetEvent locks the event first and the waiter second, so
            // holding this while locking an event could deadlock.
            std::unique_lock lock(waiter.mutex);
            // Clear before scanning: a SetEvent during the scan sets the flag again and the wait
            // below returns at once. Clearing afterwards would lose that wake-up.
            waiter.poked = false;
        }
        for (size_t i = 0; i < events.size() && result == kWaitTimeout; ++i) {
            std::lock_guard lock(events[i]->m_mutex);
            if (events[i]->TryTake())
                result = static_cast<int>(i);
        }
        if (result != kWaitTimeout)
            break;
        std::unique_lock lock(waiter.mutex);
        if (timeoutMs == platform::kInfinite) {
            waiter.wake.wait(lock, [&] { return waiter.poked; });
        } else if (!waiter.wake.wait_until(lock, deadline, [&] { return waiter.poked; })) {
            break;
        }
    }
    // The waiter lives on this stack, so every way out of the loop must pass here.
    for (CEvent* e : events)
        e->Detach(&waiter);
    return result;
}

} // namespace platform
