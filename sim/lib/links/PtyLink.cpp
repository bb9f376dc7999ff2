#include "links/PtyLink.h"

namespace sim {

int CPtyLink::Read(void* buffer, size_t max, uint32_t timeoutMs)
{
    return m_pty.Read(buffer, max, timeoutMs);
}

bool CPtyLink::Write(std::string_view bytes)
{
    // With no client reading, the line's buffer fills and the rest is lost, as on a real line.
    return bytes.empty() || m_pty.Write(bytes.data(), bytes.size()) == static_cast<int>(bytes.size());
}

} // namespace sim
