#include "links/Transport.h"

#include "stages/LinePacingStage.h"

namespace sim {

CTransport::CTransport(CRelay& relay, std::vector<FrontEndFactory> frontEnds)
    : m_relay(relay), m_frontEnds(std::move(frontEnds))
{
}

void CTransport::StartThread()
{
    m_thread = std::jthread([this](std::stop_token stop) { Serve(std::move(stop)); });
}

void CTransport::Stop()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void CTransport::ServeSession(CByteLink& link, std::stop_token stop, std::unique_ptr<CStage> lineStage)
{
    CSession session(link, m_relay, std::move(stop));
    session.AddStage(std::make_unique<CLinePacingStage>(m_relay));
    if (lineStage)
        session.AddStage(std::move(lineStage));
    for (const FrontEndFactory& makeFrontEnd : m_frontEnds)
        session.AddStage(makeFrontEnd(m_relay));
    session.Run();
}

} // namespace sim
