/*
 * Wires the stages between a line and the command interpreter into a chain and drives it from one
 * loop: read, record, push the bytes up from the bottom stage, then poll the stages. Run puts the
 * interpreter on top and connects neighbours before the first read, so it must be called once,
 * after the last AddStage.
 */
#include "stages/Session.h"

#include "commands/CommandInterpreter.h"
#include "stages/LinkStage.h"
#include "links/Timing.h"

#include <algorithm>

namespace sim {

CSession::CSession(CByteLink& link, CRelay& relay, std::stop_token stop)
    : m_link(link), m_relay(relay), m_stop(std::move(stop))
{
    m_stages.push_back(std::make_unique<CLinkStage>(m_link, m_relay, m_stop));
}

void CSession::AddStage(std::unique_ptr<CStage> stage)
{
    m_stages.push_back(std::move(stage));
}

void CSession::Run()
{
    m_stages.push_back(std::make_unique<CCommandInterpreter>(m_relay));
    for (size_t i = 0; i < m_stages.size(); ++i)
        m_stages[i]->Connect(i > 0 ? m_stages[i - 1].get() : nullptr,
                             i + 1 < m_stages.size() ? m_stages[i + 1].get() : nullptr);

    char buffer[4096];
    uint32_t waitMs = PollSliceMs();
    while (!m_stop.stop_requested() && m_link.IsOpen()) {
        const int n = m_link.Read(buffer, sizeof buffer, waitMs);
        if (n < 0)
            break;
        if (n > 0) {
            const std::string_view bytes(buffer, static_cast<size_t>(n));
            m_relay.transcript.AddReceived(bytes, m_relay.PacedBitRate());
            m_stages.front()->FromBelow(bytes);
        }
        // The next read lasts no longer than the shortest wait a stage asks for, so a stage with a
        // timer gets its turn on a silent line too.
        waitMs = PollSliceMs();
        for (const auto& stage : m_stages)
            waitMs = std::min(waitMs, stage->Poll());
    }
}

} // namespace sim
