/*
 * PlayerDeviceRaw turns a primary value into a bounded device raw value, and CodePlayerWord packs
 * that into a word whose lowest bit is given up to mark the coding.
 */
#include "records/PlayerWord.h"

#include <cmath>

namespace {

constexpr double kRawLimit = 1099511627776.0;  // 2^40

} // namespace

int64_t PlayerDeviceRaw(double aboveOffset, double a, int shift)
{
    double r = std::trunc(-aboveOffset / a);
    if (!std::isfinite(r))
        r = std::signbit(r) ? -kRawLimit : kRawLimit;
    // Held before the shift and again after it, since the shift can leave the range once more; the
    // cast then fits.
    r = std::ldexp(std::fmax(-kRawLimit, std::fmin(kRawLimit, r)), shift);
    return static_cast<int64_t>(std::fmax(-kRawLimit, std::fmin(kRawLimit, r)));
}

PlayerWord CodePlayerWord(int64_t raw, double coarseFactor, PlayerCoding coding)
{
    PlayerWord out;
    int64_t word = raw;
    const bool fine = raw >= -kPlayerFineLimit && raw <= kPlayerFineLimit;
    if (fine || (coding == PlayerCoding::Synthetic && !(coarseFactor > 1.0))) {
        // Fine coding drops the lowest bit: 101 is sent as 100.
        word = raw & ~int64_t{1};
    } else {
        const double scaled = std::trunc(static_cast<double>(raw) / coarseFactor);
        // Coarse coding sets it: 40000 with a factor of 4 becomes 10000, sent as 10001.
        word = static_cast<int64_t>(std::fmax(-kRawLimit, std::fmin(kRawLimit, scaled))) | 1;
        out.coarse = true;
    }
    if (word < INT16_MIN || word > INT16_MAX) {
        out.overflow = true;
        if (coding == PlayerCoding::Record)
            return out;
        // Clamped to the far end that keeps the coding bit.
        const bool odd = (word & 1) != 0;
        word = word < 0 ? (odd ? INT16_MIN + 1 : INT16_MIN) : (odd ? INT16_MAX : INT16_MAX - 1);
    }
    out.word = static_cast<int16_t>(word);
    return out;
}
