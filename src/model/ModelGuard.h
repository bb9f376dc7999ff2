#pragma once
// The guard of one device model between the communication worker and the user-interface thread.
// The worker holds it shared for each job, so that the group list and the items it walks stay
// where they are while it reads, polls and writes; a change of the model's structure (a menu
// reload, a refreshed menu, a comparison that adds its result group) holds it alone. A change
// that waits for it keeps new shared holders out, so a stream of polls cannot hold it off.
//
// Whoever needs both takes the guard first and the port lock second; the worker's silent jobs
// only try it and skip when it is busy. Waits on the user-interface thread pump between slices.

#include "platform/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CModelGuard {
public:
    CModelGuard() = default;
    CModelGuard(const CModelGuard&) = delete;
    CModelGuard& operator=(const CModelGuard&) = delete;

    // Shared, for up to `timeoutMs` clock milliseconds (0: only tries); refused while a change
    // holds the guard or waits for it.
    bool LockShared(uint32_t timeoutMs);
    void UnlockShared();
    // Alone, for up to `timeoutMs` (kInfinite: for ever).
    bool LockExclusive(uint32_t timeoutMs);
    void UnlockExclusive();

    // A change holds the guard or waits for it.
    bool IsChangePending() const;
    int SharedHolders() const;

private:
    // One wait of at most `ms` for the guard alone; the caller counts itself as waiting.
    bool WaitExclusive(std::unique_lock<std::mutex>& lock, uint32_t ms);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_shared = 0;
    int m_changesWaiting = 0;
    bool m_exclusive = false;
};

// Holds the guard shared while in scope, when it could be had.
class CSharedModelLock {
public:
    CSharedModelLock(CModelGuard& guard, uint32_t timeoutMs) : m_guard(guard), m_locked(guard.LockShared(timeoutMs)) {}
    ~CSharedModelLock() { Unlock(); }
    CSharedModelLock(const CSharedModelLock&) = delete;
    CSharedModelLock& operator=(const CSharedModelLock&) = delete;

    bool IsLocked() const { return m_locked; }
    void Unlock()
    {
        if (m_locked)
            m_guard.UnlockShared();
        m_locked = false;
    }

private:
    CModelGuard& m_guard;
    bool m_locked;
};

// Holds the guard alone while in scope, once Lock succeeded.
class CModelChangeLock {
public:
    explicit CModelChangeLock(CModelGuard& guard) : m_guard(guard) {}
    ~CModelChangeLock() { Unlock(); }
    CModelChangeLock(const CModelChangeLock&) = delete;
    CModelChangeLock& operator=(const CModelChangeLock&) = delete;

    bool Lock(uint32_t timeoutMs)
    {
        if (!m_locked)
            m_locked = m_guard.LockExclusive(timeoutMs);
        return m_locked;
    }
    bool IsLocked() const { return m_locked; }
    void Unlock()
    {
        if (m_locked)
            m_guard.UnlockExclusive();
        m_locked = false;
    }

private:
    CModelGuard& m_guard;
    bool m_locked = false;
};
