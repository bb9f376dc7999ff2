#include "links/TcpLink.h"

namespace sim {

int CTcpLink::Read(void* buffer, size_t max, uint32_t timeoutMs)
{
    const int n = m_socket.Receive(buffer, max, timeoutMs);
    if (n > 0) {
        m_lastHeard = platform::TickCount();
    } else if (n == 0 && m_idleMs != 0 && platform::TicksElapsed(m_lastHeard, m_idleMs)) {
        HangUp();
        return -1;
    }
    return n;
}

bool CTcpLink::Write(std::string_view bytes, std::string& sent)
{
    sent.assign(bytes);
    if (bytes.empty())
        return true;
    // A client that stopped reading may stall the relay for a while, never for good.
    return m_socket.Send(bytes.data(), bytes.size(), 2000) == static_cast<int>(bytes.size());
}

} // namespace sim
