#pragma once
// The relay's end of one line to a client: a TCP connection or the master side of a pty.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sim {

class CByteLink {
public:
    virtual ~CByteLink() = default;

    // Waits up to `timeoutMs` clock milliseconds; the count read, 0 on time-out, -1 when the line is gone.
    virtual int Read(void* buffer, size_t max, uint32_t timeoutMs) = 0;
    virtual bool Write(std::string_view bytes) = 0;
    // Ends the connection where the line has one.
    virtual void HangUp() = 0;
    virtual bool IsOpen() const = 0;
};

} // namespace sim
