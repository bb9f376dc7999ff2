#pragma once
// Common base of the objects a CSingleLock can hold.

#include "platform/Clock.h"

#include <cstdint>

namespace platform {

class CSyncObject {
public:
    virtual ~CSyncObject() = default;
    // Waits up to `timeoutMs` clock milliseconds (kInfinite: for ever); true when taken.
    virtual bool Lock(uint32_t timeoutMs = kInfinite) = 0;
    virtual bool Unlock() = 0;
};

} // namespace platform
