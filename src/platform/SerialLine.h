#pragma once
// A serial line on a device file: bit rate and framing, reads with a time-out, purging, draining
// and the modem lines. One object, one open line; the caller's port lock serialises threads.
// Modem-line calls that the device refuses (a pseudo-terminal has no DTR) are not errors.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class SerialError {
    None,
    NotFound,       // no such device
    Busy,           // another program holds the line
    AccessDenied,
    NotATerminal,   // the file is not a serial line
    SetupFailed,    // the driver refused the settings
    ReadFailed,
    WriteFailed,
    Closed,         // the line is not open
    Unsupported,    // the driver does not offer this
};

enum class SerialParity { None, Even, Odd };

struct SerialFraming {
    uint32_t bitRate = 9600;
    int dataBits = 8;               // 7 or 8
    SerialParity parity = SerialParity::None;
    int stopBits = 1;               // 1 or 2

    friend bool operator==(const SerialFraming&, const SerialFraming&) = default;
};

enum class PurgeWhich { Input, Output, Both };

class CSerialLine {
public:
    CSerialLine() = default;
    ~CSerialLine();
    CSerialLine(const CSerialLine&) = delete;
    CSerialLine& operator=(const CSerialLine&) = delete;

    // Opens the device for reading and writing, for this object alone, in raw mode.
    SerialError Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }

    // Any bit rate the driver can make, the standard ones and others such as 187500 and 250000.
    SerialError Configure(const SerialFraming& framing);
    // The settings the line runs with now, as the driver reports them.
    SerialError ReadFraming(SerialFraming& framing) const;

    // Waits up to `timeoutMs` clock milliseconds for data, then reads what is there (at most `max`).
    // Returns the count (0 on time-out), or -1 on an error.
    int Read(void* buffer, size_t max, uint32_t timeoutMs);
    // Writes all bytes, waiting while the driver's queue is full. Returns the count or -1.
    int Write(const void* data, size_t count);
    // Bytes in the driver's receive queue (0 on a closed line).
    int BytesWaiting() const;

    SerialError Purge(PurgeWhich which);
    SerialError Drain();
    SerialError SetDtr(bool on);
    SerialError SetRts(bool on);
    SerialError SetBreak(bool on);
    // RTS raised by the driver while it sends (RS-485); Unsupported when the driver refuses.
    SerialError SetRtsOnSend(bool on);

private:
    SerialError ModemLine(int bit, bool on);

    int m_fd = -1;
};

const char* SerialErrorText(SerialError error);

} // namespace platform
