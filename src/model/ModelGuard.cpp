/*
 * Implements a shared and exclusive lock with a mutex over a few counters and one condition
 * variable. Shared callers wait while a change holds the guard or is counted as waiting; a change
 * waits until no holder is left. The mutex covers only the counters, not the time the guard is
 * owned. Holds are not tied to threads, so a thread that asks for exclusive use while holding the
 * guard waits for itself.
 */
#include "model/ModelGuard.h"

#include "platform/Pump.h"

namespace {

// The longest the user-interface thread waits between two turns of its event loop.
constexpr uint32_t kUiSliceMs = 10;

} // namespace

bool CModelGuard::LockShared(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const auto free = [this] { return !m_exclusive && m_changesWaiting == 0; };
    if (timeoutMs == platform::kInfinite)
        m_changed.wait(lock, free);
    else if (!m_changed.wait_for(lock, platform::RealDuration(timeoutMs), free))
        return false;
    ++m_shared;
    return true;
}

void CModelGuard::UnlockShared()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_shared > 0)
            --m_shared;
    }
    m_changed.notify_all();
}

bool CModelGuard::WaitExclusive(std::unique_lock<std::mutex>& lock, uint32_t ms)
{
    const auto free = [this] { return !m_exclusive && m_shared == 0; };
    if (ms == platform::kInfinite)
        m_changed.wait(lock, free);
    else if (!m_changed.wait_for(lock, platform::RealDuration(ms), free))
        return false;
    m_exclusive = true;
    return true;
}

bool CModelGuard::LockExclusive(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Counted before the first wait, which at once keeps new shared holders out.
    ++m_changesWaiting;
    bool taken = false;
    if (!platform::IsUiThread() || timeoutMs == 0) {
        taken = WaitExclusive(lock, timeoutMs);
    } else {
        // The window stays alive: short waits with a turn of the event loop between them, while
        // the shared holders are kept out all along.
        const uint32_t start = platform::TickCount();
        for (;;) {
            const uint32_t waited = platform::TicksSince(start);
            const bool last = timeoutMs != platform::kInfinite && waited >= timeoutMs;
            // A 25 ms timeout gives slices of 10, 10 and 5 ms if pumping takes no time, then a
            // last try of 0.
            uint32_t slice = last ? 0 : kUiSliceMs;
            if (!last && timeoutMs != platform::kInfinite && timeoutMs - waited < slice)
                slice = timeoutMs - waited;
            if (WaitExclusive(lock, slice)) {
                taken = true;
                break;
            }
            if (last)
                break;
            // Released so that other threads, and handlers run by the pump, can use the guard
            // meanwhile.
            lock.unlock();
            platform::PumpOneMessage();
            lock.lock();
        }
    }
    --m_changesWaiting;
    lock.unlock();
    // Shared callers held back only by this waiting change must look again; on success
    // UnlockExclusive wakes them.
    if (!taken)
        m_changed.notify_all();
    return taken;
}

void CModelGuard::UnlockExclusive()
{
    {
        std::lock_guard lock(m_mutex);
        m_exclusive = false;
    }
    m_changed.notify_all();
}

bool CModelGuard::IsChangePending() const
{
    std::lock_guard lock(m_mutex);
    return m_exclusive || m_changesWaiting > 0;
}

int CModelGuard::SharedHolders() const
{
    std::lock_guard lock(m_mutex);
    return m_shared;
}
