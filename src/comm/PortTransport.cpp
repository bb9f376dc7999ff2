/*
 * Waits by one sleep of the whole time between two looks at the line.
 */
#include "comm/PortTransport.h"

#include "platform/Clock.h"

bool CPortTransport::WaitForBytes(uint32_t waitMs)
{
    if (BytesWaiting() > 0)
        return true;
    platform::SleepMs(waitMs);
    return BytesWaiting() > 0;
}
