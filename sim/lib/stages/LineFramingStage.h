#pragma once
// A serial line's framing: while the client's bit rate differs from the relay's, the relay hears
// only noise, and what it sends arrives as garbage or not at all, as the fixture says.

#include "device/Relay.h"
#include "stages/Stage.h"

#include "platform/SerialLine.h"

#include <functional>
#include <random>
#include <string>

namespace sim {

class CLineFramingStage : public CStage {
public:
    using FramingReader = std::function<bool(platform::SerialFraming&)>;

    CLineFramingStage(CRelay& relay, FramingReader readClientFraming);

    void FromBelow(std::string_view bytes) override;
    void FromAbove(const COutput& output) override;

private:
    // True when the client's line matches the relay's; otherwise `answer` tells what to send.
    bool Matches(MismatchAnswer& answer);
    std::string Noise(size_t count);

    CRelay& m_relay;
    FramingReader m_readClientFraming;
    std::minstd_rand m_noise;
};

} // namespace sim
