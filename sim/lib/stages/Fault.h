#pragma once
// The faults the relay can be told to make in its answer to one command (or SPA-bus request), so
// that the client's retries, time-outs and recovery meet every way a line or a relay goes wrong.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

enum class FaultKind {
    Silence,        // the relay does not take the line: no echo, no answer, nothing done
    DelayFirstByte, // the whole answer comes `ms` late
    Gap,            // the answer pauses for `ms` before the byte at `at`
    DropByte,       // the byte at `at` is lost
    AddByte,        // `added` appears before the byte at `at`
    GarbleByte,     // the byte at `at` arrives XOR `mask`
    NoEcho,         // the command line is not echoed
    NoPrompt,       // the answer ends without its prompt
    BrokenPrompt,   // the prompt loses its final blank
    WrongChecksum,  // the prompt carries a checksum one above the true sum
    ControlBytes,   // the byte `control`, which may not travel in a reply, right after the echo
    CutReply,       // the answer stops before the byte at `at`; the relay waits for the next line
    CutConnection,  // as CutReply, then the relay hangs up (TCP closes; a serial line has no
                    // connection to close and only loses the rest of the answer)
    KeepTalking,    // after the answer the relay sends an information line every `ms`, `count`
                    // times (0: until the session ends)
    NoAcknowledge,  // SPA-bus: a write is refused, answered without "A:" and not carried out
    ForeignAddress, // SPA-bus: the reply names another slave address
    LineNoise,      // every byte of the answer is garbled (XOR a mask drawn from 1 to 255) with
                    // the chance `garbleRate` and lost with the chance `dropRate`, drawn from `seed`
};

struct Fault {
    FaultKind kind = FaultKind::Silence;
    uint32_t ms = 200;
    // A byte position in the answer as the relay meant to send it (echo, reply and prompt);
    // negative counts from its end (-1 is the last byte); none is the middle.
    std::optional<int> at = std::nullopt;
    char added = '#';
    uint8_t mask = 0x01;
    uint8_t control = 0x07;
    int count = 10;
    double garbleRate = 0.0;
    double dropRate = 0.0;
    uint32_t seed = 0;
};

inline bool HasFault(const std::vector<Fault>& faults, FaultKind kind)
{
    return std::any_of(faults.begin(), faults.end(), [kind](const Fault& f) { return f.kind == kind; });
}

} // namespace sim
