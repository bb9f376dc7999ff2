/*
 * Carries a plain byte stream over a link whose device speaks only when asked. Send wraps outgoing
 * bytes in frames and waits for an acknowledgement after each; ReceiveSome drives Poll, which
 * requests data and gathers the answer over as many calls as it takes. Payload text collects in
 * m_received, from which both TakeReceived and ReceiveSome remove what they hand out. Send begins
 * by discarding input, so it abandons a poll under way and any text not yet read.
 */
#include "comm/Ft12Link.h"

#include "platform/Clock.h"
#include "platform/Pump.h"

#include <algorithm>
#include <cstring>
#include <utility>

using platform::TickCount;
using platform::TicksElapsed;

namespace {

constexpr uint8_t kFixedStart = 0x10;
constexpr uint8_t kEnd = 0x16;
constexpr uint8_t kResetRemoteLink = 0x40;
constexpr uint8_t kRequestClass1 = 0x4A;
constexpr uint8_t kSendUserData = 0x43;

} // namespace

CFt12Link::CFt12Link(std::function<uint32_t()> answerTimeout, std::function<bool()> stopped)
    : m_answerTimeout(std::move(answerTimeout)), m_stopped(std::move(stopped))
{
}

uint8_t CFt12Link::FrameChecksum(const uint8_t* bytes, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

std::vector<uint8_t> CFt12Link::FixedFrame(uint8_t control) const
{
    // The checksum covers control and address but not the start byte: a link reset to address 1
    // sums 0x40 + 0x01 and goes out as 10 40 01 41 16.
    const uint8_t fields[] = {control, m_linkAddress};
    return {kFixedStart, control, m_linkAddress, FrameChecksum(fields, 2), kEnd};
}

std::vector<uint8_t> CFt12Link::UserDataFrame(std::string_view payload) const
{
    // The 14 counts the head bytes after the second start byte. A payload of 10 gives 24, one of
    // 241 gives 255, and a longer one would wrap round.
    const auto length = static_cast<uint8_t>(payload.size() + 14);
    const uint8_t head[] = {CFt12FrameCollector::kVariableStart, length, length, CFt12FrameCollector::kVariableStart,
                            kSendUserData, m_linkAddress, CFt12FrameCollector::kAsduType, m_byte1, m_byte2,
                            m_linkAddress, CFt12FrameCollector::kAsduType, m_byte5, m_byte6, m_byte7, m_byte8,
                            m_byte9, 0x00, static_cast<uint8_t>(payload.size())};
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + kFrameOverhead);
    frame.assign(std::begin(head), std::end(head));
    for (const char c : payload)
        frame.push_back(static_cast<uint8_t>(c));
    // Skips the four bytes before the control field, and must be added before the end byte so that
    // the sum covers only control field to payload.
    frame.push_back(FrameChecksum(frame.data() + 4, frame.size() - 4));
    frame.push_back(kEnd);
    return frame;
}

bool CFt12Link::SendFrame(const std::vector<uint8_t>& frame)
{
    return m_serial.Send(reinterpret_cast<const char*>(frame.data()), frame.size(), 0, {});
}

// Five bytes, whatever they are: the link's answer to a frame is not checked.
void CFt12Link::ReadAcknowledgement()
{
    uint8_t answer[kFixedFrameSize];
    size_t got = 0;
    // The time-out runs from the last byte received, so an answer that keeps trickling in is not
    // cut off.
    uint32_t last = TickCount();
    platform::PumpUntil(
        platform::kInfinite, [this, &last] { return m_stopped() || TicksElapsed(last, m_answerTimeout()); },
        [&] {
            const int n = m_serial.ReceiveSome(answer + got, kFixedFrameSize - got, 0);
            if (n > 0) {
                got += static_cast<size_t>(n);
                last = TickCount();
            }
            return got == kFixedFrameSize;
        });
}

void CFt12Link::ResetLink()
{
    // When sending failed no answer can be expected, so the wait is skipped.
    if (SendFrame(FixedFrame(kResetRemoteLink)))
        ReadAcknowledgement();
}

bool CFt12Link::Send(const char* data, size_t count, uint32_t, const std::function<bool()>&)
{
    DiscardInput();
    const std::string_view block(data, count);
    size_t sent = 0;
    // The loop runs at least once, so an empty block still sends a frame with an empty payload;
    // 300 bytes go as 241 and 59.
    do {
        const std::string_view payload = block.substr(sent, kLongestPayload);
        if (!SendFrame(UserDataFrame(payload)))
            return false;
        ReadAcknowledgement();
        sent += payload.size();
    } while (sent < block.size());
    return true;
}

CFt12Link::PollEnd CFt12Link::Poll(uint32_t waitMs)
{
    if (!m_polling) {
        m_serial.DiscardInput();
        m_answer.Reset();
        if (!SendFrame(FixedFrame(kRequestClass1)))
            return PollEnd::NoFrame;
        m_polling = true;
        m_lastAnswerTick = TickCount();
    }
    uint8_t bytes[256];
    // Asking only for what the collector wants means Feed takes every byte read. After the five
    // head bytes at most 255 + 6 - 5 = 256 remain, which just fits the buffer.
    const size_t wanted = std::min(sizeof bytes, m_answer.Wanted());
    const int n = m_serial.ReceiveSome(bytes, wanted, waitMs);
    if (n > 0) {
        m_answer.Feed(std::span<const uint8_t>(bytes, static_cast<size_t>(n)));
        m_lastAnswerTick = TickCount();
    }
    switch (m_answer.GetState()) {
    case CFt12FrameCollector::State::Collecting:
        // Waiting leaves m_polling set, so the next call reads on without sending a new request.
        // The silence is measured from the request or the last bytes, whichever came later.
        if (!TicksElapsed(m_lastAnswerTick, m_answerTimeout()))
            return PollEnd::Waiting;
        m_polling = false;
        return PollEnd::NoAnswer;
    case CFt12FrameCollector::State::NoFrame:
        m_polling = false;
        return PollEnd::NoFrame;
    case CFt12FrameCollector::State::Frame:
        break;
    }
    m_polling = false;
    // A frame with another ASDU type adds no text but still counts as Frame, which tells a caller
    // to go on polling.
    if (const std::optional<std::string> payload = CFt12FrameCollector::Payload(m_answer.Asdu()))
        m_received += *payload;
    return PollEnd::Frame;
}

std::string CFt12Link::TakeReceived()
{
    return std::exchange(m_received, std::string());
}

int CFt12Link::ReceiveSome(void* buffer, size_t max, uint32_t waitMs)
{
    if (m_received.empty())
        Poll(waitMs);
    // What does not fit stays for the next call. Zero means only that no payload is available now,
    // because the outcome of the poll is not passed on.
    const size_t n = std::min(max, m_received.size());
    std::memcpy(buffer, m_received.data(), n);
    m_received.erase(0, n);
    return static_cast<int>(n);
}

int CFt12Link::BytesWaiting()
{
    // With payload stored, 1 says only that something can be read, not how much; otherwise the
    // count is of raw line bytes, framing included.
    return m_received.empty() ? m_serial.BytesWaiting() : 1;
}

void CFt12Link::DiscardInput()
{
    m_received.clear();
    m_polling = false;
    m_serial.DiscardInput();
}
