#pragma once
// The yardstick: a plain C loop that reads a record pair into the same per-channel arrays the
// record model keeps (raw 32-bit samples, scaled doubles, the time table) and computes the same
// per-channel figures (extremes, mean, RMS), with no checks beyond what it needs not to crash.

#include <cstdint>

struct PlainResult {
    int64_t samples = 0;
    // Sums over the channels of the mean, the RMS and the raw span, to compare with the model's.
    double means = 0;
    double rms = 0;
    double spans = 0;
};

// False when the pair cannot be read.
bool PlainLoad(const char* cfgPath, const char* datPath, PlainResult& result);
