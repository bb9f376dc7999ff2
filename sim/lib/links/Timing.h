#pragma once
// How often the relay's threads look up from waiting, whatever the clock's speed: a fixed slice of
// real time, expressed in clock milliseconds.

#include "platform/Clock.h"

#include <algorithm>
#include <cstdint>

namespace sim {

inline uint32_t PollSliceMs()
{
    constexpr double kRealMs = 20.0;
    return static_cast<uint32_t>(std::clamp(kRealMs * platform::ClockSpeed(), 1.0, 1.0e6));
}

} // namespace sim
