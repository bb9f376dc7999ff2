/*
 * Computes a channel's scale factor, first the power of two in whole multiplications, then the
 * decimal factor.
 */
#include "records/ScalingExponent.h"

double DecimalsFactor(int decimalsType)
{
    switch (decimalsType) {
    case 1: return 0.1;
    case 2: return 0.01;
    case 3: return 0.001;
    default: return 1.0;
    }
}

double ApplyScalingExponent(double a, long exponent, int decimalsType)
{
    // Bounded, so that a relay's nonsense exponent cannot keep the loop busy.
    long n = exponent < -1100 ? -1100 : exponent > 1100 ? 1100 : exponent;
    const bool down = n < 0;
    if (down)
        n = -n;
    double factor = 1.0;
    // An exponent of 21 takes one step of 16 and five of 1: 65536 x 32 = 2097152.
    for (; n >= 16; n -= 16)
        factor *= 65536.0;
    for (; n >= 8; n -= 8)
        factor *= 256.0;
    for (; n >= 1; --n)
        factor *= 2.0;
    const double scaled = down ? a / factor : a * factor;
    return scaled * DecimalsFactor(decimalsType);
}
