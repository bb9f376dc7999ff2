#pragma once
// The relay on a loopback TCP port: one client at a time, the next one served when the first goes.

#include "links/Transport.h"

#include "platform/ListenSocket.h"

namespace sim {

class CTcpTransport : public CTransport {
public:
    using CTransport::CTransport;
    ~CTcpTransport() override { Stop(); }

    // Listens on 127.0.0.1 at `port` (0: any free one) and starts serving.
    bool Start(uint16_t port);
    uint16_t Port() const { return m_port; }

private:
    void Serve(std::stop_token stop) override;

    platform::CListenSocket m_listener;
    uint16_t m_port = 0;
};

} // namespace sim
