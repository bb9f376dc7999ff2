#pragma once
// The frames of the plugin protocol, the same both ways on the local TCP connection: a type byte,
// the payload length as a 32-bit big-endian number, the payload and a 16-bit big-endian check
// value, the low half of the bitwise NOT of the 32-bit sum of every byte before it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace PluginMessage {
inline constexpr uint8_t kClose = 0;
// Sent by a launched plugin that knows the launch's token, before anything else (see CPluginHost).
inline constexpr uint8_t kHello = 1;
inline constexpr uint8_t kGroupName = 3;
inline constexpr uint8_t kGet = 5;
inline constexpr uint8_t kValue = 6; // a set from the plugin, a value to it
inline constexpr uint8_t kMenuCommand = 9;
inline constexpr uint8_t kKeepAlive = 10;
inline constexpr uint8_t kSetDone = 11;
inline constexpr uint8_t kRefused = 12;
} // namespace PluginMessage

struct PluginFrame {
    uint8_t type = 0;
    std::string payload;
};

inline constexpr std::size_t kPluginFrameOverhead = 7;
// Frames the host accepts, whole.
inline constexpr std::size_t kPluginLongestReceived = 127968;
// Payloads the host sends are shorter than this.
inline constexpr std::size_t kPluginSendLimit = 128033;

// The check value of a frame's first bytes (type, length and payload).
uint16_t PluginCheckValue(std::string_view head);

// The whole frame; none for a payload of kPluginSendLimit bytes or more.
std::optional<std::string> EncodePluginFrame(uint8_t type, std::string_view payload);
