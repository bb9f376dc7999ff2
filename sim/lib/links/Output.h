#pragma once
// What a session sends toward the line for one answer: bytes with the pauses before them, and
// whether the relay hangs up afterwards.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct CTimedBytes {
    uint32_t delayMs = 0;
    std::string bytes;
    // Not before this many clock milliseconds after the answer began (a paced line's schedule,
    // kept from the start so that the waits do not add up their overshoots).
    double atMs = 0;
};

struct COutput {
    std::vector<CTimedBytes> steps;
    bool hangUp = false;

    static COutput Bytes(std::string bytes) { return COutput{{CTimedBytes{0, std::move(bytes)}}, false}; }
};

} // namespace sim
