#pragma once
// The large record pairs the benchmark loads, generated on the spot: 32 analog channels (sines
// with a little noise) and 32 status channels at 4000 Hz, as a BINARY pair and as an ASCII pair in
// the form our writer produces.

#include <cstdint>
#include <string>

struct BenchPair {
    std::string cfg;
    std::string dat;
    int64_t samples = 0;
    int64_t datBytes = 0;
};

inline constexpr int kBenchAnalog = 32;
inline constexpr int kBenchDigital = 32;

// Writes `<folder>/<name>.cfg` and `.dat` with a data file of about `targetBytes`; false when a
// file cannot be written.
bool WriteBenchPair(const std::string& folder, const std::string& name, bool binary, int64_t targetBytes,
                    BenchPair& pair);
