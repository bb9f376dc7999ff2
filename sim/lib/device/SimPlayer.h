#pragma once
// The relay's signal player: five slots, each a buffer of 16-bit words per analog input in the
// relay's memory. Allocating a slot answers with one descriptor line per channel; the player
// commands are kept in a log; memory writes into a slot's buffers are checked against what was
// allocated, and need the calibration level.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct SimPlayerChannel {
    int prefix = 1;           // memory space; 2 is written "2:" before the address
    uint32_t address = 0;     // slot 0's buffer; slot s lies s x slotStride above it
    std::string name;
    int shift = 0;
    double coarseExponent = 0;
    int kind = 0;
    double a = 1.0;
    int exponent = 0;
    double b = 0;
    int decimals = 0;
    std::string unit;         // empty: no " UNIT: " part
};

enum class PlayerReply {
    Channels,      // one line per channel
    Refused,       // an error line
    NoLines,       // the prompt alone
    TwentyLines,   // the channels repeated to 20 lines
};

class CSimPlayer {
public:
    static constexpr int kSlots = 5;

    std::vector<SimPlayerChannel> channels;  // none: the relay has no player
    PlayerReply reply = PlayerReply::Channels;
    uint32_t slotStride = 0x10000;
    int maxSamples = 0x8000;                 // words a channel buffer holds (buffers must not overlap)
    std::string calibrationLevel = "CALIBRATION";

    // Samples per channel of each slot; 0 not allocated.
    std::array<int, kSlots> allocated{};
    // "Name[index]=value" of every player command, in order, the allocations too.
    std::vector<std::string> log;
    // Memory writes refused: beyond a buffer, into a slot not allocated, or below the level.
    std::vector<std::string> refusedWrites;

    bool Enabled() const { return !channels.empty(); }
    uint32_t BufferAddress(const SimPlayerChannel& channel, int slot) const
    {
        return channel.address + static_cast<uint32_t>(slot) * slotStride;
    }
    // The allocate answer for `slot` with `samples` per channel; false for a refusal.
    bool Allocate(int slot, int samples, std::vector<std::string>& lines);
    // Whether a write of `length` bytes to `address` in memory `space` touches a player buffer
    // (`touches`), and then whether it stays inside an allocated one; the problem otherwise.
    std::string CheckWrite(int space, uint32_t address, size_t length, bool& touches) const;
};

} // namespace sim
