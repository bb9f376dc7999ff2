#include "comm/Ft12FrameCollector.h"

#include <algorithm>

namespace {

constexpr size_t kLengthOverhead = 6;   // start, two lengths, start, checksum, end
constexpr size_t kShortestFrame = 9;    // control, address and at least one ASDU byte
constexpr size_t kAsduOffset = 6;       // after start, lengths, start, control and address

} // namespace

void CFt12FrameCollector::Reset()
{
    m_bytes.clear();
    m_total = kHeadSize;
    m_state = State::Collecting;
}

size_t CFt12FrameCollector::Wanted() const
{
    return m_state == State::Collecting ? m_total - m_bytes.size() : 0;
}

size_t CFt12FrameCollector::Feed(std::span<const uint8_t> bytes)
{
    size_t taken = std::min(bytes.size(), Wanted());
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    if (m_state != State::Collecting || m_bytes.size() < m_total)
        return taken;
    if (m_total == kHeadSize) {
        if (m_bytes[0] != kVariableStart || m_bytes[1] != m_bytes[2]) {
            m_state = State::NoFrame;
            return taken;
        }
        // The rest of the frame is taken even when it turns out too short to hold an ASDU.
        m_total = size_t{m_bytes[1]} + kLengthOverhead;
        taken += Feed(bytes.subspan(taken));
        return taken;
    }
    m_state = m_total < kShortestFrame ? State::NoFrame : State::Frame;
    return taken;
}

std::span<const uint8_t> CFt12FrameCollector::Asdu() const
{
    if (m_state != State::Frame)
        return {};
    return std::span<const uint8_t>(m_bytes).subspan(kAsduOffset, m_total - kAsduOffset - 2);
}

std::optional<std::string> CFt12FrameCollector::Payload(std::span<const uint8_t> asdu)
{
    if (asdu.size() < kAsduHeadSize || asdu[0] != kAsduType)
        return std::nullopt;
    // A payload longer than its ASDU is cut to what did arrive.
    const size_t length = std::min<size_t>(asdu[11], asdu.size() - kAsduHeadSize);
    return std::string(reinterpret_cast<const char*>(asdu.data()) + kAsduHeadSize, length);
}
