#pragma once
// One accepted TCP connection as the relay's line. A client that sends nothing for the idle time
// is hung up on: the relay serves one client at a time, and a silent one would hold it for ever.

#include "links/ByteLink.h"

#include "platform/Clock.h"
#include "platform/TcpSocket.h"

namespace sim {

class CTcpLink : public CByteLink {
public:
    // `idleMs` in clock milliseconds; 0: no limit.
    CTcpLink(platform::CTcpSocket socket, uint32_t idleMs)
        : m_socket(std::move(socket)), m_idleMs(idleMs), m_lastHeard(platform::TickCount())
    {
    }

    int Read(void* buffer, size_t max, uint32_t timeoutMs) override;
    bool Write(std::string_view bytes, std::string& sent) override;
    void HangUp() override { m_socket.Close(); }
    bool IsOpen() const override { return m_socket.IsConnected(); }

private:
    platform::CTcpSocket m_socket;
    uint32_t m_idleMs;
    uint32_t m_lastHeard;
};

} // namespace sim
