#include "stages/LineFramingStage.h"

namespace sim {

CLineFramingStage::CLineFramingStage(CRelay& relay, FramingReader readClientFraming)
    : m_relay(relay), m_readClientFraming(std::move(readClientFraming))
{
}

bool CLineFramingStage::Matches(MismatchAnswer& answer)
{
    platform::SerialFraming client;
    if (!m_readClientFraming(client))
        return true; // nothing to compare with
    std::lock_guard lock(m_relay.mutex);
    answer = m_relay.device.onMismatch;
    // A pseudo-terminal always reports 8 data bits without parity, whatever the client set, so
    // only the bit rate and the stop bits can be compared.
    return client.bitRate == m_relay.device.line.bitRate && client.stopBits == m_relay.device.line.stopBits;
}

// A line at another rate reads the relay's 7-bit texts as bytes no text holds: top bit set.
std::string CLineFramingStage::Noise(size_t count)
{
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>((m_noise() & 0xFF) | 0x80);
    return bytes;
}

void CLineFramingStage::FromBelow(std::string_view bytes)
{
    MismatchAnswer answer = MismatchAnswer::Garbage;
    if (Matches(answer)) {
        SendUp(bytes);
        return;
    }
    // Misframed characters never make a command line; a relay that echoes what it hears sends
    // them back as noise.
    if (answer == MismatchAnswer::Garbage)
        SendDown(COutput::Bytes(Noise(bytes.size())));
}

void CLineFramingStage::FromAbove(const COutput& output)
{
    MismatchAnswer answer = MismatchAnswer::Garbage;
    if (Matches(answer)) {
        SendDown(output);
        return;
    }
    if (answer == MismatchAnswer::Silence)
        return;
    COutput garbled = output;
    for (CTimedBytes& step : garbled.steps)
        step.bytes = Noise(step.bytes.size());
    SendDown(garbled);
}

} // namespace sim
