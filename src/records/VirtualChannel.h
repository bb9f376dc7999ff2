#pragma once
// One row of the virtual measurement view: a limit row (its maximum, the Io peak or a harmonic
// share) or a channel of the relay's signal player, with its two sliders and what was sent.

#include <array>
#include <cstdint>
#include <string>

struct VirtualChannel {
    static constexpr int kNone = -1;

    std::string name;  // empty: the row is free
    std::string unit;
    int decimalsFactor = 1;  // 1, 10, 100 or 1000
    int step = 100;
    int sliderRange = 100;
    int master = kNone;       // the limit row, by row index
    int unitFactor = 1;       // 1000 / the master's decimals factor for a "k" master over a plain unit
    int iopeak = kNone;
    std::array<int, 3> harmonics{kNone, kNone, kNone};  // "2.harm", "3.harm", "5.harm"
    int amplitudePosition = 0;  // 0 .. sliderRange x decimalsFactor
    int anglePosition = 180;    // 0 .. 360: -180 .. +180 degrees

    // The texts as last shown, and the linked values they were made from.
    std::string amplitudeText;
    std::string angleText;
    std::array<int, 9> linked{};

    // The device channel; address 0 for none.
    uint32_t address = 0;
    double deviceA = 1.0;
    double deviceB = 0;
    int shift = 0;
    double coarseFactor = 1.0;
    int memoryPrefix = 1;

    bool changed = false;
    bool coarseUsed = false;
    bool overflow = false;
    std::string status;  // "OVERFLOW" or "COM ERROR" in place of the amplitude, until next shown

    bool InUse() const { return !name.empty(); }
};
