#include "stages/LineFramingStage.h"

namespace sim {

CLineFramingStage::CLineFramingStage(CRelay& relay, FramingReader readClientFraming)
    : m_relay(relay), m_readClientFraming(std::move(readClientFraming))
{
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
    platform::SerialFraming relay;
    MismatchAnswer answer = MismatchAnswer::Garbage;
    {
        std::lock_guard lock(m_relay.mutex);
        relay = m_relay.device.line;
        answer = m_relay.device.onMismatch;
    }
    platform::SerialFraming client;
    if (!m_readClientFraming(client) || CPtyLink::SameFraming(client, relay)) {
        SendUp(bytes);  // with nothing to compare with, the line is taken as matching
        return;
    }
    // Misframed characters never make a command line; a relay that echoes what it hears sends
    // them back as noise.
    if (answer == MismatchAnswer::Garbage)
        SendDown(COutput::Bytes(Noise(bytes.size())));
}

CPtyLink::LineForms CLineFramingStage::FormsOf(std::string_view bytes)
{
    CPtyLink::LineForms forms;
    MismatchAnswer answer = MismatchAnswer::Garbage;
    {
        std::lock_guard lock(m_relay.mutex);
        forms.relayLine = m_relay.device.line;
        answer = m_relay.device.onMismatch;
    }
    if (answer == MismatchAnswer::Garbage)
        forms.misframed = Noise(bytes.size());
    return forms;
}

} // namespace sim
