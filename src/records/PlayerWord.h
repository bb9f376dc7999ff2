#pragma once
// The relay's signal player sample: a 16-bit two's complement word. Its lowest bit tells the
// coding: clear, the word is the device raw value itself (fine); set, the raw value divided by the
// channel's coarse factor (coarse).

#include <cstdint>

enum class PlayerCoding {
    Record,     // coarse beyond the fine range whatever the factor; a word outside 16 bits fails
    Synthetic,  // coarse only with a factor above 1; a word outside 16 bits is clamped
};

struct PlayerWord {
    int16_t word = 0;
    bool coarse = false;
    bool overflow = false;  // Record: the value cannot be sent; Synthetic: it was clamped
};

inline constexpr int64_t kPlayerFineLimit = 32300;

// The device raw value of a primary value v from its distance to the device offset, v - b:
// trunc(-(v - b) / a) (the player inverts the sign), shifted left by `shift` bits. Held within
// +-2^40, which codes as an overflow either way.
int64_t PlayerDeviceRaw(double aboveOffset, double a, int shift);

PlayerWord CodePlayerWord(int64_t raw, double coarseFactor, PlayerCoding coding);
