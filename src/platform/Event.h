#pragma once
// An event object: signalled or not; an auto-reset event wakes exactly one waiter and resets
// itself, a manual-reset event stays signalled until reset. Several events can be awaited at once.

#include "platform/SyncObject.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

namespace platform {

struct MultiWaiter;

class CEvent : public CSyncObject {
public:
    explicit CEvent(bool initiallySignalled = false, bool manualReset = false);
    ~CEvent() override = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    bool IsSignalled() const;

    // Waits until signalled; an auto-reset event is reset by the wait that takes it.
    bool Lock(uint32_t timeoutMs = kInfinite) override;
    bool Unlock() override { return true; }

private:
    friend int WaitForEvents(std::span<CEvent* const> events, uint32_t timeoutMs);
    bool TryTake();                     // caller holds m_mutex
    void Attach(MultiWaiter* waiter);
    void Detach(MultiWaiter* waiter);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<MultiWaiter*> m_waiters;
    bool m_signalled;
    const bool m_manualReset;
};

// The result of WaitForEvents when the time-out passed first.
inline constexpr int kWaitTimeout = -1;

// Waits until any of the events is signalled and returns its index; when several are, the lowest
// index wins and only that event is taken. kWaitTimeout when none was signalled in time.
int WaitForEvents(std::span<CEvent* const> events, uint32_t timeoutMs);

} // namespace platform
