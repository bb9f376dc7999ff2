#pragma once
// The client end of a line to the simulated relay, as raw as the tests need it: a TCP connection
// or the pty's slave opened as a serial line. Time-outs are clock milliseconds.

#include "platform/SerialLine.h"
#include "platform/TcpSocket.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CTestClient {
public:
    // Connected, or nothing.
    static std::unique_ptr<CTestClient> Tcp(uint16_t port);
    // Opened and set to the bit rate with 8N1 (or the given stop bits), or nothing.
    static std::unique_ptr<CTestClient> Serial(const std::string& path, uint32_t bitRate, int stopBits = 1);

    bool Send(std::string_view bytes);
    // A serial client moves its line to another bit rate and drops what waited, as a port does.
    bool SwitchBitRate(uint32_t bitRate);
    // Reads until what arrived ends with `end` or the time is up; everything that arrived.
    std::string ReadUntil(std::string_view end, uint32_t timeoutMs = 5000);
    // Reads until `count` bytes arrived or the time is up.
    std::string ReadCount(size_t count, uint32_t timeoutMs = 5000);
    // Everything that arrives within `ms`.
    std::string ReadFor(uint32_t ms);
    // Sends a line and reads its answer up to the prompt's "> ".
    std::string Ask(std::string_view line, uint32_t timeoutMs = 5000);
    // The relay closed the connection (TCP), seen by a read.
    bool PeerClosed() const { return m_closed; }

private:
    // Bytes within `timeoutMs`, "" on time-out.
    std::string ReadSome(uint32_t timeoutMs);

    std::optional<platform::CTcpSocket> m_socket;
    std::unique_ptr<platform::CSerialLine> m_line;
    bool m_closed = false;
};
