#include "links/PtyTransport.h"

#include "stages/LineFramingStage.h"
#include "links/PtyLink.h"

namespace sim {

bool CPtyTransport::Start()
{
    if (!m_pty.Open(true))
        return false;
    m_slavePath = m_pty.SlavePath();
    StartThread();
    return true;
}

void CPtyTransport::Serve(std::stop_token stop)
{
    CPtyLink link(m_pty);
    auto framing = std::make_unique<CLineFramingStage>(
        Relay(), [this](platform::SerialFraming& client) { return m_pty.ReadClientFraming(client); });
    // The stage judges the bytes as the link writes them; both live for the session only.
    link.SetFraming([stage = framing.get()](std::string_view bytes) { return stage->FormsOf(bytes); });
    ServeSession(link, std::move(stop), std::move(framing));
    link.SetFraming(nullptr);
}

} // namespace sim
