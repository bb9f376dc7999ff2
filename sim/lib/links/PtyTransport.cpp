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
    ServeSession(link, std::move(stop),
                 std::make_unique<CLineFramingStage>(Relay(),
                                                     [this](platform::SerialFraming& framing) {
                                                         return m_pty.ReadClientFraming(framing);
                                                     }));
}

} // namespace sim
