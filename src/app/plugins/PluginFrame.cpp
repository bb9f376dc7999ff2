/*
 * Builds outgoing frames and computes the check value that the frame reader also uses for incoming
 * ones.
 */
#include "app/plugins/PluginFrame.h"

uint16_t PluginCheckValue(std::string_view head)
{
    uint32_t sum = 0;
    // The cast makes bytes above 127 add as positive numbers where char is signed.
    for (const char c : head)
        sum += static_cast<uint8_t>(c);
    // Type 5 without payload is 05 00 00 00 00: the sum is 5 and the check value 0xFFFA.
    return static_cast<uint16_t>(~sum & 0xFFFFu);
}

std::optional<std::string> EncodePluginFrame(uint8_t type, std::string_view payload)
{
    if (payload.size() >= kPluginSendLimit)
        return std::nullopt;
    const auto n = static_cast<uint32_t>(payload.size());
    std::string frame;
    frame.reserve(payload.size() + kPluginFrameOverhead);
    frame += static_cast<char>(type);
    for (const int shift : {24, 16, 8, 0})
        frame += static_cast<char>((n >> shift) & 0xFF);
    frame += payload;
    const uint16_t check = PluginCheckValue(frame);
    frame += static_cast<char>(check >> 8);
    frame += static_cast<char>(check & 0xFF);
    return frame;
}
