#pragma once
// Scoped holder of one synchronisation object. Taken on the user-interface thread it waits in
// short slices and pumps the event loop between them, so the window stays alive.

#include "platform/SyncObject.h"

namespace platform {

class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, bool initialLock = false);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    bool Lock(uint32_t timeoutMs = kInfinite);
    bool Unlock();
    bool IsLocked() const { return m_locked; }

private:
    CSyncObject* m_object;
    bool m_locked = false;
};

} // namespace platform
