#pragma once
// One accepted TCP connection as the relay's line.

#include "links/ByteLink.h"

#include "platform/TcpSocket.h"

namespace sim {

class CTcpLink : public CByteLink {
public:
    explicit CTcpLink(platform::CTcpSocket socket) : m_socket(std::move(socket)) {}

    int Read(void* buffer, size_t max, uint32_t timeoutMs) override;
    bool Write(std::string_view bytes) override;
    void HangUp() override { m_socket.Close(); }
    bool IsOpen() const override { return m_socket.IsConnected(); }

private:
    platform::CTcpSocket m_socket;
};

} // namespace sim
