#pragma once
// One channel of a signal player slot, as the relay describes it when the slot is allocated:
//   ["2:"]address name shift coarse-exponent kind a n b decimals[ UNIT: unit]
// and the scaling of the record channel played into it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PlayerChannelInfo {
    static constexpr std::size_t kMaxName = 31;
    static constexpr double kMaxCoarseFactor = 255.0;

    uint32_t address = 0;
    std::string name;  // at most kMaxName bytes
    long exponent = 0;
    int decimalsType = 0;
    int kind = 0;
    int shift = 0;
    double coarseFactor = 1.0;
    double deviceA = 1.0;
    double deviceB = 0;
    double recordA = 1.0;
    double recordB = 0;
    bool used = false;
    int memoryPrefix = 1;
    std::string unit;  // after " UNIT: "; empty without

    // The device scaling a x 2^n x decimals with b = 0 for kinds 0 and 1; other kinds as given.
    void ApplyScaling();
};

inline constexpr int kMaxPlayerChannels = 19;

enum class PlayerDescriptorError {
    None,
    Fields,        // a line without its nine fields
    CoarseFactor,  // 2 to the coarse exponent above 255
    ZeroScale,     // a = 0 after the exponent and decimals: no value can be coded
    NoChannels,
    TooManyChannels,  // 20 lines or more
};

// One descriptor line.
PlayerDescriptorError ParsePlayerChannelLine(std::string_view line, PlayerChannelInfo& out);
// The allocate reply, one descriptor per non-empty line; `out` holds the lines parsed before an
// error.
PlayerDescriptorError ParsePlayerChannelList(std::string_view reply, std::vector<PlayerChannelInfo>& out);
// What the error means, for the progress log.
const char* PlayerDescriptorErrorText(PlayerDescriptorError error);

// The first unused entry named `name`; "Io1" also takes an entry "Io", and "Io" one named "Io1".
PlayerChannelInfo* FindPlayerChannel(std::vector<PlayerChannelInfo>& list, std::string_view name);
// FindPlayerChannel, and for a name beginning with "Io" then "Io", "Io2" and "Io1".
PlayerChannelInfo* FindPlayerChannelWithFallbacks(std::vector<PlayerChannelInfo>& list, std::string_view name);
