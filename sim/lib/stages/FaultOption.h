#pragma once
// Faults asked for on the command line of zolt-relaysim, so that time-outs, checksums and refusals
// can be tried by hand and in demos:
//   --fault <n>:<kind>[:<ms>]      the fault on command (or SPA-bus request) n, counted from 1
//   --chance <p>:<kind>[:<ms>]     the fault on each one with probability p (0 to 1), seeded
// Kinds are named in lower case with hyphens; <ms> is the pause of the kinds that have one.

#include "stages/Fault.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim {

struct FaultKindName {
    const char* name;
    FaultKind kind;
    bool textProtocol; // makes sense in a command answer
    bool spaBus;       // makes sense in a SPA-bus reply
    bool takesMs;
    const char* help;
};

// Every kind, in the order --help lists them.
std::span<const FaultKindName> FaultKindNames();

// The lines of --help that list the kinds.
std::string FaultKindsHelp();

struct FaultOnCommand {
    int number = 0;
    Fault fault;
};

struct FaultByChance {
    double probability = 0.0;
    Fault fault;
};

// The option's value for a relay that answers the text protocol or, with `spaBus`, SPA-bus
// requests; none, with a message in `error`, when it is not one.
std::optional<FaultOnCommand> ParseFaultOnCommand(std::string_view text, bool spaBus, std::string& error);
std::optional<FaultByChance> ParseFaultByChance(std::string_view text, bool spaBus, std::string& error);

} // namespace sim
