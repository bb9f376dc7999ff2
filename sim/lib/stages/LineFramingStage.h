#pragma once
// A serial line's framing: while the client's bit rate differs from the relay's, the relay hears
// only noise, and what it sends arrives as garbage or not at all, as the fixture says. What the
// relay hears is judged as it arrives; what it sends, by the pty link as it reaches the line, from
// the forms FormsOf makes.

#include "device/Relay.h"
#include "links/PtyLink.h"
#include "stages/Stage.h"

#include "platform/SerialLine.h"

#include <functional>
#include <optional>
#include <random>
#include <string>

namespace sim {

class CLineFramingStage : public CStage {
public:
    using FramingReader = std::function<bool(platform::SerialFraming&)>;

    CLineFramingStage(CRelay& relay, FramingReader readClientFraming);

    void FromBelow(std::string_view bytes) override;

    // The forms bytes the relay sends now take on the line: a client at another framing receives
    // noise of the same length, or nothing, as the fixture says.
    CPtyLink::LineForms FormsOf(std::string_view bytes);

private:
    std::string Noise(size_t count);

    CRelay& m_relay;
    FramingReader m_readClientFraming;
    std::minstd_rand m_noise;
};

} // namespace sim
