#include "stages/LinkStage.h"

#include "links/Timing.h"

#include <algorithm>

namespace sim {

CLinkStage::CLinkStage(CByteLink& link, CTranscript& transcript, std::stop_token stop)
    : m_link(link), m_transcript(transcript), m_stop(std::move(stop))
{
}

bool CLinkStage::Pause(uint32_t ms) const
{
    const uint32_t start = platform::TickCount();
    for (;;) {
        if (m_stop.stop_requested())
            return false;
        const uint32_t passed = platform::TicksSince(start);
        if (passed >= ms)
            return true;
        platform::SleepMs(std::min(ms - passed, PollSliceMs()));
    }
}

void CLinkStage::FromAbove(const COutput& output)
{
    const uint32_t start = platform::TickCount();
    for (const CTimedBytes& step : output.steps) {
        if (!Pause(step.delayMs))
            return;
        const uint32_t since = platform::TicksSince(start);
        if ((step.atMs > since && !Pause(step.atMs - since)) || !m_link.IsOpen())
            return;
        if (step.bytes.empty())
            continue;
        const bool written = m_link.Write(step.bytes);
        m_transcript.AddSent(step.bytes);
        if (!written) {
            m_link.HangUp(); // the client has gone
            return;
        }
    }
    if (output.hangUp)
        m_link.HangUp();
}

} // namespace sim
