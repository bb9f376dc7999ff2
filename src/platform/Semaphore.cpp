/*
 * Guards a count with a mutex and lets takers sleep on a condition variable until it is positive.
 * Lock takes one unit, and Unlock adds units and wakes waiters. The count stays between 0 and
 * m_max, which the constructor enforces by clamping its arguments.
 */
#include "platform/Semaphore.h"

namespace platform {

CSemaphore::CSemaphore(long initialCount, long maxCount)
    : m_count(initialCount), m_max(maxCount < 1 ? 1 : maxCount)
{
    if (m_count < 0)
        m_count = 0;
    if (m_count > m_max)
        m_count = m_max;
}

bool CSemaphore::Lock(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const auto available = [this] { return m_count > 0; };
    // The predicate is rechecked under the mutex, so spurious wake-ups and units taken by another
    // thread just continue the wait.
    if (timeoutMs == kInfinite)
        m_released.wait(lock, available);
    else if (!m_released.wait_for(lock, RealDuration(timeoutMs), available))
        return false;
    --m_count;
    return true;
}

bool CSemaphore::Unlock(long count, long* previousCount)
{
    {
        std::lock_guard lock(m_mutex);
        // Filled in before the check, so the caller learns the count even when the release is
        // refused.
        if (previousCount != nullptr)
            *previousCount = m_count;
        // All or nothing: with a count of 2 and a maximum of 3, releasing 2 adds none.
        if (count <= 0 || m_count + count > m_max)
            return false;
        m_count += count;
    }
    // Several new units can serve several waiters, so one wake-up would leave some asleep.
    if (count == 1)
        m_released.notify_one();
    else
        m_released.notify_all();
    return true;
}

long CSemaphore::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

} // namespace platform
