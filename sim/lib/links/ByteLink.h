#pragma once
// The relay's end of one line to a client: a TCP connection or the master side of a pty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

class CByteLink {
public:
    virtual ~CByteLink() = default;

    // Waits up to `timeoutMs` clock milliseconds; the count read, 0 on time-out, -1 when the line is gone.
    virtual int Read(void* buffer, size_t max, uint32_t timeoutMs) = 0;
    // Sends bytes; false when the line is gone. `sent` gets what went onto the line: the bytes, or
    // what a serial line at another framing made of them (noise, or nothing).
    virtual bool Write(std::string_view bytes, std::string& sent) = 0;
    // Ends the connection where the line has one.
    virtual void HangUp() = 0;
    virtual bool IsOpen() const = 0;
};

} // namespace sim
