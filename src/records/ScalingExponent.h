#pragma once
// The scale factor of a relay channel (record channels and signal player channels alike): a times
// two to the power n, times the factor of the decimals type.

// Exponents above this are not a scaling the relay can mean.
inline constexpr long kMaxScalingExponent = 32;

// Decimals types: 1 gives a x 0.1, 2 a x 0.01, 3 a x 0.001, any other no factor.
double DecimalsFactor(int decimalsType);

// a x 2^n x DecimalsFactor(decimalsType); n may be negative. The power of two is applied in
// steps of 16, 8 and 1 bits, as the relay computes it.
double ApplyScalingExponent(double a, long exponent, int decimalsType);
