#pragma once
// The relay on a loopback TCP port: one client at a time, the next one served when the first goes.

#include "links/Transport.h"

#include "platform/ListenSocket.h"

#include <string>

namespace sim {

class CTcpTransport : public CTransport {
public:
    // A client that sends nothing for `idleMs` (0: no limit) is hung up on.
    CTcpTransport(CRelay& relay, std::vector<FrontEndFactory> frontEnds, uint32_t idleMs)
        : CTransport(relay, std::move(frontEnds)), m_idleMs(idleMs)
    {
    }
    ~CTcpTransport() override { Stop(); }

    // Listens on 127.0.0.1 at `port` (0: any free one) and starts serving; false with the reason
    // in `why` when the port cannot be had.
    bool Start(uint16_t port, std::string& why);
    uint16_t Port() const { return m_port; }

private:
    void Serve(std::stop_token stop) override;

    platform::CListenSocket m_listener;
    uint16_t m_port = 0;
    uint32_t m_idleMs = 0;
};

} // namespace sim
