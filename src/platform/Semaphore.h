#pragma once
// A counting semaphore with a time-out. Any thread may release it, also one that never took it;
// a thread that takes a count-1 semaphore twice waits (and times out) like any other taker.

#include "platform/SyncObject.h"

#include <condition_variable>
#include <mutex>

namespace platform {

class CSemaphore : public CSyncObject {
public:
    explicit CSemaphore(long initialCount = 1, long maxCount = 1);
    ~CSemaphore() override = default;
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    bool Lock(uint32_t timeoutMs = kInfinite) override;
    bool Unlock() override { return Unlock(1); }
    // Adds `count`; false (nothing released) when that would pass the maximum.
    bool Unlock(long count, long* previousCount = nullptr);

    long Count() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    long m_count;
    const long m_max;
};

} // namespace platform
