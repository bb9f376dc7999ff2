#include "stages/LinePacingStage.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// Paced answers go out in pieces of about this many clock milliseconds each.
constexpr double kPieceMs = 10.0;
// At most this late the relay's thread may wake to bytes that have crossed the line for its
// answer to be timed from their arrival; an answer that comes later starts when it comes.
constexpr double kWakeSlackMs = 3.0;

// Whole clock milliseconds to wait for a release due in `ms`: the part below one is waited out by
// looking again at once, so that releases are not late by the rounding.
uint32_t WholeMsBefore(double ms)
{
    return static_cast<uint32_t>(std::floor(std::max(ms, 0.0)));
}

} // namespace

CLinePacingStage::CLinePacingStage(CRelay& relay) : m_relay(relay), m_origin(std::chrono::steady_clock::now())
{
}

double CLinePacingStage::ByteMs(const platform::SerialFraming& line)
{
    const int parityBits = line.parity == platform::SerialParity::None ? 0 : 1;
    const double bits = 1.0 + line.dataBits + parityBits + line.stopBits;
    return bits * 1000.0 / std::max<double>(line.bitRate, 1.0);
}

std::optional<double> CLinePacingStage::PacedByteMs() const
{
    std::lock_guard lock(m_relay.mutex);
    if (!m_relay.device.pace)
        return std::nullopt;
    return ByteMs(m_relay.device.line);
}

double CLinePacingStage::Now() const
{
    const auto real = std::chrono::steady_clock::now() - m_origin;
    return std::chrono::duration<double, std::milli>(real).count() * platform::ClockSpeed();
}

void CLinePacingStage::FromBelow(std::string_view bytes)
{
    const std::optional<double> byteMs = PacedByteMs();
    if (!byteMs.has_value() && m_arriving.empty()) {
        SendUp(bytes);
        return;
    }
    m_receivingUntil = std::max(m_receivingUntil, Now()) + byteMs.value_or(0.0) * static_cast<double>(bytes.size());
    m_arriving.push_back({m_receivingUntil, std::string(bytes)});
    ReleaseArrived();
}

void CLinePacingStage::ReleaseArrived()
{
    while (!m_arriving.empty() && m_arriving.front().dueMs <= Now()) {
        const std::string bytes = std::move(m_arriving.front().bytes);
        m_lastReleaseDueMs = m_arriving.front().dueMs;
        m_arriving.pop_front();
        SendUp(bytes);
    }
}

uint32_t CLinePacingStage::Poll()
{
    ReleaseArrived();
    if (m_arriving.empty())
        return platform::kInfinite;
    return WholeMsBefore(m_arriving.front().dueMs - Now());
}

void CLinePacingStage::FromAbove(const COutput& output)
{
    const std::optional<double> byteMs = PacedByteMs();
    if (!byteMs.has_value()) {
        SendDown(output);
        return;
    }
    // Each piece leaves when its last byte would have crossed the line, counted from the start of
    // the answer; pauses of the answer (a reply delay, a gap) keep their place in that schedule.
    const auto pieceBytes = static_cast<size_t>(std::max(1.0, kPieceMs / *byteMs));
    COutput paced;
    paced.hangUp = output.hangUp;
    // An answer to what has just arrived begins when its last byte was in, not when this thread
    // woke to it: the wake's delay is the machine's, not the line's.
    const double late = m_lastReleaseDueMs < 0 ? 0 : Now() - m_lastReleaseDueMs;
    const double early = late > 0 && late <= kWakeSlackMs ? late : 0;
    double at = 0;
    for (const CTimedBytes& step : output.steps) {
        at = std::max(at + step.delayMs, static_cast<double>(step.atMs));
        if (step.bytes.empty()) {
            paced.steps.push_back({0, {}, std::max(at - early, 0.0)});
            continue;
        }
        for (size_t from = 0; from < step.bytes.size(); from += pieceBytes) {
            const std::string piece = step.bytes.substr(from, pieceBytes);
            at += *byteMs * static_cast<double>(piece.size());
            paced.steps.push_back({0, piece, std::max(at - early, 0.0)});
        }
    }
    SendDown(paced);
}

} // namespace sim
