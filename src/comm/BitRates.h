#pragma once
// The bit rates a serial port of the program is run at: the choices of the communication settings,
// and the rates at which a relay, its boot code and its loader are met. A rate that a relay names
// on the line (a loader's "Bitrate:" line) is taken only when it is one of these.

#include <algorithm>
#include <array>
#include <cstdint>

inline constexpr std::array<int32_t, 9> kSupportedBitRates = {2400,  4800,   9600,   19200, 38400,
                                                              57600, 115200, 187500, 250000};

constexpr bool IsSupportedBitRate(int32_t rate)
{
    return std::find(kSupportedBitRates.begin(), kSupportedBitRates.end(), rate) != kSupportedBitRates.end();
}
