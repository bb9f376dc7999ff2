/*
 * Runs a transport's serving thread and builds the chain of stages for each session on its line.
 * Start-up in a derived class ends in StartThread, whose thread calls Serve, which comes back here
 * through ServeSession.
 */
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
    // Without a started thread, or after an earlier Stop, there is nothing to join, so repeated
    // calls do no harm.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void ServeRelaySession(CRelay& relay, const std::vector<FrontEndFactory>& frontEnds, CByteLink& link,
                       std::stop_token stop, std::unique_ptr<CStage> lineStage)
{
    CSession session(link, relay, std::move(stop));
    // Stages are added from the line inward, so pacing must come first and the front ends last.
    session.AddStage(std::make_unique<CLinePacingStage>(relay));
    if (lineStage)
        session.AddStage(std::move(lineStage));
    for (const FrontEndFactory& makeFrontEnd : frontEnds)
        session.AddStage(makeFrontEnd(relay));
    session.Run();
}

void CTransport::ServeSession(CByteLink& link, std::stop_token stop, std::unique_ptr<CStage> lineStage)
{
    ServeRelaySession(m_relay, m_frontEnds, link, std::move(stop), std::move(lineStage));
}

} // namespace sim
