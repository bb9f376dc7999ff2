/*
 * One thread accepts a client, serves it on the current relay until it leaves, and only then
 * settles which relay takes the next; Start launches that thread once the port is open, and Stop
 * ends and joins it.
 */
#include "SimulatorRota.h"

#include "Simulator.h"
#include "links/Timing.h"

#include "platform/ListenSocket.h"

#include <cstring>

namespace sim {

CSimulatorRota::CSimulatorRota(std::vector<CSimulator*> relays)
    : m_relays(std::move(relays)), m_listener(std::make_unique<platform::CListenSocket>())
{
}

CSimulatorRota::~CSimulatorRota() { Stop(); }

bool CSimulatorRota::Start(uint16_t port, std::string& why)
{
    // Serve indexes the list and takes a remainder by its size, so an empty one must not get that
    // far.
    if (m_relays.empty()) {
        why = "no relays to serve";
        return false;
    }
    if (!m_listener->Listen(port)) {
        why = std::strerror(m_listener->LastError());
        return false;
    }
    m_port = m_listener->Port();
    m_thread = std::jthread([this](std::stop_token stop) { Serve(std::move(stop)); });
    return true;
}

void CSimulatorRota::Stop()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void CSimulatorRota::Serve(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        // Waits one slice at a time, so that a stop is noticed even when no client comes.
        std::optional<platform::CTcpSocket> socket = m_listener->Accept(PollSliceMs());
        if (!socket.has_value())
            continue;
        m_connections.fetch_add(1);
        CSimulator* relay = m_relays[m_next];
        const int restarts = relay->Restarts();
        relay->ServeTcpClient(std::move(*socket), stop);
        // A relay that restarted while its client was on keeps it: the client comes back to it.
        if (relay->Restarts() == restarts)
            m_next = (m_next + 1) % m_relays.size();
    }
}

} // namespace sim
