#pragma once
// A line as slow as a real one: while the relay's line is paced, what the client sends reaches
// the relay only once its bytes would have crossed the line, and what the relay sends goes out no
// faster than the line's bit rate and framing allow (start bit, data bits, parity, stop bits a
// byte). It sits next to the line, on TCP and on the pty alike.

#include "device/Relay.h"
#include "stages/Stage.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace sim {

class CLinePacingStage : public CStage {
public:
    explicit CLinePacingStage(CRelay& relay);

    void FromBelow(std::string_view bytes) override;
    void FromAbove(const COutput& output) override;
    uint32_t Poll() override;

    // Clock milliseconds one byte takes on a line of that rate and framing.
    static double ByteMs(const platform::SerialFraming& line);

private:
    // Of the relay's line now; none while it is not paced.
    std::optional<double> PacedByteMs() const;
    // Clock milliseconds since the stage began, the time base of its schedule.
    double Now() const;
    void ReleaseArrived();

    struct Arrival {
        double dueMs;
        std::string bytes;
    };

    CRelay& m_relay;
    std::chrono::steady_clock::time_point m_origin;
    double m_receivingUntil = 0; // when the last byte heard so far has crossed the line
    std::deque<Arrival> m_arriving;
    double m_lastReleaseDueMs = -1; // when the bytes let through last had crossed the line
};

} // namespace sim
