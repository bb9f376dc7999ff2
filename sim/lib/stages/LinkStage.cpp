#include "stages/LinkStage.h"

#include "links/Timing.h"

#include <algorithm>
#include <thread>

namespace sim {
namespace {

// A sleep ends late by the system's timer slack and its wake-up, some 80 microseconds and more on
// a busy machine, and every answer would carry that lateness: on a fast line, a few per cent of a
// run of short exchanges. The last stretch before a piece is due is waited out on the clock.
constexpr auto kSpinBeforeDue = std::chrono::microseconds(200);

} // namespace

CLinkStage::CLinkStage(CByteLink& link, CRelay& relay, std::stop_token stop)
    : m_link(link), m_relay(relay), m_stop(std::move(stop))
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

bool CLinkStage::PauseUntil(std::chrono::steady_clock::time_point start, double atMs) const
{
    const auto due = start + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::duration<double, std::milli>(atMs / platform::ClockSpeed()));
    const auto slice = platform::RealDuration(PollSliceMs());
    for (;;) {
        if (m_stop.stop_requested())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= due)
            return true;
        const auto left = due - now;
        if (left > kSpinBeforeDue)
            std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(left - kSpinBeforeDue, slice));
        else
            std::this_thread::yield();
    }
}

void CLinkStage::FromAbove(const COutput& output)
{
    const auto start = std::chrono::steady_clock::now();
    for (const CTimedBytes& step : output.steps) {
        if (!Pause(step.delayMs) || (step.atMs > 0 && !PauseUntil(start, step.atMs)) || !m_link.IsOpen())
            return;
        if (step.bytes.empty())
            continue;
        std::string sent;
        const bool written = m_link.Write(step.bytes, sent);
        m_relay.transcript.AddSent(sent, m_relay.PacedBitRate());
        if (!written) {
            m_link.HangUp(); // the client has gone
            return;
        }
    }
    if (output.hangUp)
        m_link.HangUp();
}

} // namespace sim
