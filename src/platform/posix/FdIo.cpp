/*
 * Waits, reads and writes for non-blocking descriptors. ReadFd and WriteAllFd both lean on WaitFd
 * and retry calls that a signal interrupted, so callers see a count, a time-out or a failure.
 */
#include "platform/posix/FdIo.h"

#include "platform/Clock.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace platform::posix {

bool WaitFd(int fd, short events, uint32_t timeoutMs)
{
    const auto real = RealDuration(timeoutMs);
    timespec ts{};
    // Splits nanoseconds into the two timespec fields: 2500000000 becomes 2 s and 500000000 ns.
    ts.tv_sec = static_cast<time_t>(real.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(real.count() % 1000000000);
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ppoll(&p, 1, timeoutMs == kInfinite ? nullptr : &ts, nullptr);
        if (r >= 0)
            return r > 0;
        if (errno != EINTR)
            return true;
    }
}

int ReadFd(int fd, void* buffer, size_t max, uint32_t timeoutMs, bool* eof)
{
    if (eof != nullptr)
        *eof = false;
    if (fd < 0)
        return -1;
    // Must come before the read: a read of zero bytes returns 0, which would be taken for the end
    // of the stream.
    if (max == 0)
        return 0;
    if (timeoutMs > 0 && !WaitFd(fd, POLLIN, timeoutMs))
        return 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, max);
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0) {
            if (eof != nullptr)
                *eof = true;
            return 0;
        }
        if (errno == EINTR)
            continue;
        // No data on a non-blocking descriptor counts as a time-out, not an error.
        return errno == EAGAIN ? 0 : -1;
    }
}

int WriteAllFd(int fd, const void* data, size_t count, uint32_t stallMs, bool socket)
{
    if (fd < 0)
        return -1;
    const auto* p = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = socket ? ::send(fd, p + done, count - done, MSG_NOSIGNAL)
                                 : ::write(fd, p + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        // The stall time starts afresh at each full queue, so it limits one wait and not the whole
        // call.
        if (!WaitFd(fd, POLLOUT, stallMs))
            break;
    }
    // A partial write reports its count: 60 of 100 bytes before a stall returns 60, and -1 means
    // that none went out.
    return done > 0 || count == 0 ? static_cast<int>(done) : -1;
}

} // namespace platform::posix
