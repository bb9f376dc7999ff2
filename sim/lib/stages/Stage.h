#pragma once
// One stage of a session's pipeline. The byte link is at the bottom and the command interpreter at
// the top; front ends (a modem, SPA-bus or IEC-103 framing) sit between them. Received bytes
// travel up, answers travel down; a stage passes on what it does not handle itself.

#include "links/Output.h"

#include "platform/Clock.h"

#include <cstdint>
#include <string_view>

namespace sim {

class CStage {
public:
    virtual ~CStage() = default;

    // Bytes from the line side.
    virtual void FromBelow(std::string_view bytes) { SendUp(bytes); }
    // An answer on its way to the line.
    virtual void FromAbove(const COutput& output) { SendDown(output); }
    // Called whenever the session wakes; returns the clock milliseconds within which the stage
    // wants to be called again (platform::kInfinite: only when bytes arrive).
    virtual uint32_t Poll() { return platform::kInfinite; }

    void Connect(CStage* below, CStage* above)
    {
        m_below = below;
        m_above = above;
    }

protected:
    void SendUp(std::string_view bytes)
    {
        if (m_above != nullptr)
            m_above->FromBelow(bytes);
    }
    void SendDown(const COutput& output)
    {
        if (m_below != nullptr)
            m_below->FromAbove(output);
    }

private:
    CStage* m_below = nullptr;
    CStage* m_above = nullptr;
};

} // namespace sim
