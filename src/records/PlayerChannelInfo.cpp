/*
 * Turns the text reply to a slot allocation into PlayerChannelInfo entries and looks entries up by
 * name. ParsePlayerChannelList cuts the reply into lines and has ParsePlayerChannelLine fill one
 * entry from a line; the first error ends the list. The line parser tests the scaling but leaves
 * deviceA as read, so ApplyScaling is a separate step for the caller. The finders read the used
 * flag without setting it, which leaves the marking to their caller.
 */
#include "records/PlayerChannelInfo.h"

#include "records/ScalingExponent.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::string_view kSecondMemory = "2:";
constexpr std::string_view kUnitTag = " UNIT: ";

bool LinearKind(int kind) { return kind == 0 || kind == 1; }

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

} // namespace

// exponent and decimalsType keep their values, so a second call would put the already scaled
// deviceA through the exponent again.
void PlayerChannelInfo::ApplyScaling()
{
    if (!LinearKind(kind))
        return;
    deviceA = ApplyScalingExponent(deviceA, exponent, decimalsType);
    deviceB = 0;
}

PlayerDescriptorError ParsePlayerChannelLine(std::string_view line, PlayerChannelInfo& out)
{
    out = PlayerChannelInfo{};
    line = Trimmed(line);
    // The prefix has to go before the scan: %X would take the 2 as the address and %s the rest of
    // that word as the name.
    if (line.starts_with(kSecondMemory)) {
        out.memoryPrefix = 2;
        line.remove_prefix(kSecondMemory.size());
    }
    const std::string text(line);
    // The name may be as long as the line; it is cut after the fields are read.
    std::vector<char> name(text.size() + 1);
    // The width bounds what %s may store: a line of 40 characters gives "%40s" and a buffer of 41,
    // with room for the terminator.
    const std::string format = "%X %" + std::to_string(text.size()) + "s %d %lG %d %lG %ld %lG %d";
    unsigned address = 0;
    double coarseExponent = 0;
    const int fields = std::sscanf(text.c_str(), format.c_str(), &address, name.data(), &out.shift, &coarseExponent,
                                   &out.kind, &out.deviceA, &out.exponent, &out.deviceB, &out.decimalsType);
    if (fields != 9)
        return PlayerDescriptorError::Fields;
    out.address = address;
    out.name = name.data();
    if (out.name.size() > PlayerChannelInfo::kMaxName)
        out.name.resize(PlayerChannelInfo::kMaxName);
    // An exponent of 0 or below leaves the factor at 1.0. An exponent of 7 gives 128, while 8
    // gives 256 and is refused.
    if (coarseExponent > 0) {
        out.coarseFactor = std::pow(2.0, coarseExponent);
        if (!(out.coarseFactor <= PlayerChannelInfo::kMaxCoarseFactor))
            return PlayerDescriptorError::CoarseFactor;
    }
    // The line is already trimmed, so a tag with nothing behind it has lost its last space, is not
    // found and leaves the unit empty.
    if (const size_t unit = text.find(kUnitTag); unit != std::string::npos)
        out.unit = Trimmed(std::string_view(text).substr(unit + kUnitTag.size()));
    // Scaled into a local only for the test. An infinite or NaN result is reported as ZeroScale
    // too.
    const double a = LinearKind(out.kind) ? ApplyScalingExponent(out.deviceA, out.exponent, out.decimalsType)
                                          : out.deviceA;
    if (a == 0 || !std::isfinite(a))
        return PlayerDescriptorError::ZeroScale;
    return PlayerDescriptorError::None;
}

PlayerDescriptorError ParsePlayerChannelList(std::string_view reply, std::vector<PlayerChannelInfo>& out)
{
    out.clear();
    while (!reply.empty()) {
        const size_t end = reply.find('\n');
        const std::string_view line = Trimmed(reply.substr(0, end));
        reply = end == std::string_view::npos ? std::string_view() : reply.substr(end + 1);
        if (line.empty())
            continue;
        // Tested before parsing, so a twentieth non-empty line gives this error even when it is
        // malformed, and the 19 entries stay.
        if (static_cast<int>(out.size()) >= kMaxPlayerChannels)
            return PlayerDescriptorError::TooManyChannels;
        PlayerChannelInfo channel;
        if (const PlayerDescriptorError error = ParsePlayerChannelLine(line, channel); error != PlayerDescriptorError::None)
            return error;
        out.push_back(std::move(channel));
    }
    return out.empty() ? PlayerDescriptorError::NoChannels : PlayerDescriptorError::None;
}

const char* PlayerDescriptorErrorText(PlayerDescriptorError error)
{
    switch (error) {
    case PlayerDescriptorError::None:
        return "";
    case PlayerDescriptorError::Fields:
        return "Player channel line without its nine fields";
    case PlayerDescriptorError::CoarseFactor:
        return "Player channel coarse factor above 255";
    case PlayerDescriptorError::ZeroScale:
        return "Player channel scaling factor is 0";
    case PlayerDescriptorError::NoChannels:
        return "The device allocated no player channels";
    case PlayerDescriptorError::TooManyChannels:
        return "The device listed too many player channels";
    }
    return "";
}

PlayerChannelInfo* FindPlayerChannel(std::vector<PlayerChannelInfo>& list, std::string_view name)
{
    // List order decides: for "Io1" an unused "Io" further up wins over an exact "Io1" below it.
    // The pointer goes stale when the vector reallocates.
    for (PlayerChannelInfo& channel : list) {
        if (channel.used)
            continue;
        if (channel.name == name || (name == "Io1" && channel.name == "Io") || (name == "Io" && channel.name == "Io1"))
            return &channel;
    }
    return nullptr;
}

PlayerChannelInfo* FindPlayerChannelWithFallbacks(std::vector<PlayerChannelInfo>& list, std::string_view name)
{
    PlayerChannelInfo* found = FindPlayerChannel(list, name);
    if (found != nullptr || !name.starts_with("Io"))
        return found;
    for (std::string_view fallback : {"Io", "Io2", "Io1"}) {
        if ((found = FindPlayerChannel(list, fallback)) != nullptr)
            return found;
    }
    return nullptr;
}
