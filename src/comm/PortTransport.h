#pragma once
// The one seam between a device port and its line: a serial line, the socket of a TCP slot or an
// FT1.2 link. Everything a port does on top (time-outs, waits, buffers, the trace, the command
// protocol) is written once against it, so that a port of another kind only says how it connects
// and where its protocol differs.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {
class CSerialLine;
}

class CPortTransport {
public:
    virtual ~CPortTransport() = default;

    // The line is there to be used.
    virtual bool IsOpen() const = 0;
    // Hands the bytes to the line: true when the port may count them as sent. A line that makes
    // the sender wait (a full socket queue) waits up to `limitMs`, or until `stopped` holds.
    virtual bool Send(const char* data, size_t count, uint32_t limitMs, const std::function<bool()>& stopped) = 0;
    // Waits up to `waitMs` for bytes and takes at most `max` of them: their count, or 0 for none
    // (a line error counts as none). It may return sooner with none.
    virtual int ReceiveSome(void* buffer, size_t max, uint32_t waitMs) = 0;
    // Nonzero when received bytes wait.
    virtual int BytesWaiting() = 0;
    // Discards what was received and not yet read.
    virtual void DiscardInput() = 0;
    // How long a purge keeps discarding what goes on arriving; 0: once.
    virtual uint32_t PurgeMs() const { return 0; }
    // The serial line below, for its rate, framing, break and modem lines; none on a socket.
    virtual platform::CSerialLine* SerialLine() { return nullptr; }
};
