#pragma once
// A listening TCP socket, bound to the loopback address only.

#include "platform/TcpSocket.h"

#include <cstdint>
#include <optional>

namespace platform {

class CListenSocket {
public:
    CListenSocket() = default;
    ~CListenSocket();
    CListenSocket(const CListenSocket&) = delete;
    CListenSocket& operator=(const CListenSocket&) = delete;

    // Listens on 127.0.0.1 at `port` (0: any free port). False when the port cannot be had;
    // LastError() then tells why, as an errno value.
    bool Listen(uint16_t port = 0);
    int LastError() const { return m_error; }
    void Close();
    bool IsListening() const { return m_fd >= 0; }
    // The port actually listened on.
    uint16_t Port() const { return m_port; }

    // Waits up to `timeoutMs` for a connection.
    std::optional<CTcpSocket> Accept(uint32_t timeoutMs);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    int m_error = 0;
};

} // namespace platform
