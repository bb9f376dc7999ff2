#pragma once
// The page lock of a group for a write that changes what its page shows: asked for as a drawing
// does, so that a read holding it lets the write in at its next pause, and waited for in short
// slices.

#include "model/ParamGroup.h"
#include "platform/Clock.h"

inline CParamGroup::PageLock WaitForGroupPage(CParamGroup& group)
{
    constexpr uint32_t kSliceMs = 5;
    CParamGroup::PageLock lock = group.LockPageForDrawing();
    while (!lock.owns_lock()) {
        platform::SleepMs(kSliceMs);
        lock = group.LockPageForDrawing();
    }
    return lock;
}
