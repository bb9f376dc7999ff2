/*
 * Listens on a port and serves its clients one after another on the transport's own thread,
 * running a whole session for each before accepting the next.
 */
#include "links/TcpTransport.h"

#include "links/TcpLink.h"
#include "links/Timing.h"

#include <cstring>

namespace sim {

bool CTcpTransport::Start(uint16_t port, std::string& why)
{
    if (!m_listener.Listen(port)) {
        why = std::strerror(m_listener.LastError());
        return false;
    }
    m_port = m_listener.Port();
    StartThread();
    return true;
}

void CTcpTransport::Serve(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        // The wait is one slice long, so a stop request ends the loop even when nobody connects.
        std::optional<platform::CTcpSocket> socket = m_listener.Accept(PollSliceMs());
        if (!socket.has_value())
            continue;
        CTcpLink link(std::move(*socket), m_idleMs);
        ServeSession(link, stop, nullptr);
    }
}

} // namespace sim
