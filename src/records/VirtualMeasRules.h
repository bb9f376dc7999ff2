#pragma once
// The rules of the virtual measurement view that depend on nothing but their arguments: slider
// ranges, default angles and limit rows by channel name, rounding, the texts of a row and the
// synthesis of one cycle of player words.

#include "records/VirtualChannel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kVirtualCycleWords = 32;
using VirtualCycle = std::array<uint16_t, kVirtualCycleWords>;

int GetSliderRange(std::string_view name, std::string_view unit);
int GetPhaseAngle(std::string_view name);
// The limit row's name, empty for none.
std::string_view GetLimitRow(std::string_view name);
bool LinkedToIopeak(std::string_view name);
// a rounded to a step that grows with a / s.
int64_t NiceRound(int64_t a, int64_t s);
// The decimals factor of a descriptor's decimals type 0 to 3; none for another.
std::optional<int> VirtualDecimalsFactor(int decimalsType);

// "500.00 A": the amplitude in units of 1 / decimals factor, " OVF" behind an overflowed row.
std::string FormatAmplitude(int64_t amplitude, int decimalsFactor, std::string_view unit, bool overflow);
// Degrees wrapped into -180 .. 180.
int WrapAngle(int degrees);

// What synthesis needs of a row and the rows it is linked to.
struct VirtualSignal {
    int64_t amplitude = 0;  // units of 1 / decimalsFactor
    int decimalsFactor = 1;
    int angle = 0;  // degrees
    std::array<int, 3> harmonicPercent{};
    std::array<int, 3> harmonicAngle{};
    double iopeak = 0;
    double deviceA = 1.0;
    double deviceB = 0;
    int shift = 0;
    double coarseFactor = 1.0;
};

struct VirtualSynthesis {
    VirtualCycle words{};
    bool coarseUsed = false;
    bool overflow = false;
};

// One cycle of 32 samples with its harmonics and the decaying Io peak, as player words.
VirtualSynthesis ComputeSamples(const VirtualSignal& signal);

// The width of the view after the frame's parameter row changed: `together` is the width of the
// parameter view and this view; none when nothing changes.
std::optional<int> FitPaneWidth(int together, int current, bool on);
