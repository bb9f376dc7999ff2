#pragma once
// The bottom of every session: sends answers on the line with their pauses, hangs up when an
// answer says so, and records every byte sent in the transcript.

#include "device/Relay.h"
#include "links/ByteLink.h"
#include "stages/Stage.h"
#include "stages/Transcript.h"

#include <chrono>
#include <stop_token>

namespace sim {

class CLinkStage : public CStage {
public:
    CLinkStage(CByteLink& link, CRelay& relay, std::stop_token stop);

    void FromAbove(const COutput& output) override;

private:
    // Waits `ms` clock milliseconds; false when the relay is stopped meanwhile.
    bool Pause(uint32_t ms) const;
    // Waits until `atMs` clock milliseconds after `start`, to the microsecond; false when the
    // relay is stopped meanwhile.
    bool PauseUntil(std::chrono::steady_clock::time_point start, double atMs) const;

    CByteLink& m_link;
    CRelay& m_relay;
    std::stop_token m_stop;
};

} // namespace sim
