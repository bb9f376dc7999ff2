#pragma once
// The relay behind an IEC 60870-5-103 link (FT1.2 frames): the reset of the remote link and every
// send/confirm frame are acknowledged; the payload of a sent type-135 ASDU goes up (to the SPA-bus
// slave above); what comes down waits as class 1 data, which the master fetches with its polls in
// type-135 ASDUs of up to 241 payload bytes, or "no data" when nothing waits. Frames with a wrong
// checksum or for another link address get no answer.

#include "device/Relay.h"
#include "stages/Session.h"
#include "stages/Stage.h"

#include <cstdint>
#include <string>

namespace sim {

struct Iec103Config {
    int linkAddress = 1;  // 0 to 254
};

class CIec103Stage : public CStage {
public:
    explicit CIec103Stage(Iec103Config config) : m_config(config) {}

    void FromBelow(std::string_view bytes) override;
    void FromAbove(const COutput& output) override;

private:
    // Takes one whole frame from the front of the input; false when none is complete yet.
    bool TakeFrame();
    void Serve(uint8_t control, std::string_view asdu);
    std::string Fixed(uint8_t control) const;
    std::string Variable(uint8_t control, const std::string& asdu) const;

    Iec103Config m_config;
    std::string m_input;
    std::string m_class1;  // answer bytes waiting to be polled
};

FrontEndFactory MakeIec103FrontEnd(Iec103Config config);

} // namespace sim
