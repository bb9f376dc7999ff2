#pragma once
// The relay's signal player on the command line: five slots, each a buffer per analog input.

#include <string_view>

inline constexpr int kPlayerSlots = 5;
// Samples per cycle the player plays.
inline constexpr int kPlayerSamplesPerCycle = 32;

inline constexpr std::string_view kAllocatePlayerItem = "AllocateADCPlayerBuffers";
inline constexpr std::string_view kClearPlayerBuffersItem = "ClearADCPlayerBuffers";
inline constexpr std::string_view kStartPlayerItem = "StartADCPlayer";
inline constexpr std::string_view kClearPlayerSequenceItem = "ClearADCPlayerSequence";
inline constexpr std::string_view kAddPlayerSequenceItem = "AddADCPlayerSequence";
inline constexpr std::string_view kPlayerRepeatItem = "ADCPlayerRepeat";

// The allocate reply ends with the prompt on a line of its own.
inline constexpr std::string_view kPlayerAllocatePrompt = "\r\n> ";
