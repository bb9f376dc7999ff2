#pragma once
// Waiting, reading and writing on a non-blocking file descriptor, shared by the serial line, the
// pseudo-terminal and the sockets. Time-outs are clock milliseconds (see Clock.h).

#include "platform/SerialLine.h"

#include <cstddef>
#include <cstdint>

namespace platform::posix {

// True when the descriptor became ready for `events` within the time-out (or reported an error,
// which the following read or write then shows).
bool WaitFd(int fd, short events, uint32_t timeoutMs);

// Waits up to the time-out for data, then reads what is there. Count, 0 on time-out, -1 on error;
// `eof` is set when the other side closed (a read of zero bytes on a readable descriptor).
int ReadFd(int fd, void* buffer, size_t max, uint32_t timeoutMs, bool* eof = nullptr);

// Writes every byte, waiting up to `stallMs` whenever the queue is full. Count written, -1 when
// nothing could be written. A socket is written without raising SIGPIPE when the peer has gone.
int WriteAllFd(int fd, const void* data, size_t count, uint32_t stallMs, bool socket = false);

// Puts the terminal behind the descriptor into raw mode: bytes pass unchanged both ways.
bool MakeRawFd(int fd);

// The bit rate and framing of the terminal behind the descriptor (a pty master reports its slave's).
bool ReadFramingFd(int fd, SerialFraming& framing);

} // namespace platform::posix
