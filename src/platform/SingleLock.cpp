/*
 * Holds one CSyncObject for a scope, and the destructor releases whatever is still held. A thread
 * other than the user-interface one blocks in a single wait, while the user-interface thread
 * alternates short waits with PumpOneMessage.
 */
#include "platform/SingleLock.h"

#include "platform/Pump.h"

namespace platform {

namespace {
constexpr uint32_t kUiSliceMs = 10;
}

CSingleLock::CSingleLock(CSyncObject* object, bool initialLock) : m_object(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

bool CSingleLock::Lock(uint32_t timeoutMs)
{
    if (m_object == nullptr)
        return false;
    // A holder takes the object at most once, so repeated Lock calls need one Unlock.
    if (m_locked)
        return true;
    if (!IsUiThread() || timeoutMs == 0) {
        m_locked = m_object->Lock(timeoutMs);
        return m_locked;
    }
    const uint32_t start = TickCount();
    for (;;) {
        const uint32_t waited = TicksSince(start);
        if (timeoutMs != kInfinite && waited >= timeoutMs)
            break;
        // The last slice is cut to the time left: with 25 ms the waits are at most 10, 10 and 5.
        uint32_t slice = kUiSliceMs;
        if (timeoutMs != kInfinite && timeoutMs - waited < slice)
            slice = timeoutMs - waited;
        if (m_object->Lock(slice)) {
            m_locked = true;
            return true;
        }
        PumpOneMessage();
    }
    // One last try without waiting, as the object may have come free during the pumping.
    m_locked = m_object->Lock(0);
    return m_locked;
}

bool CSingleLock::Unlock()
{
    if (!m_locked || m_object == nullptr)
        return false;
    m_locked = !m_object->Unlock();
    return !m_locked;
}

} // namespace platform
