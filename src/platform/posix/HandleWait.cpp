/*
 * A negative handle fails at once, as poll would ignore it and sit out the time-out.
 */
#include "platform/HandleWait.h"

#include "platform/posix/FdIo.h"

#include <poll.h>

namespace platform {

bool WaitUntilReadable(int handle, uint32_t timeoutMs)
{
    return handle >= 0 && posix::WaitFd(handle, POLLIN, timeoutMs);
}

} // namespace platform
