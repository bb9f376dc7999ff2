#pragma once
// The relay's memory and restart commands: "dump bytes <address> <count>" (answered
// "AAAAAA: hh hh ..."), "mem [<space>:]<address> hh hh ..." (taken without a word) and "reset"
// (the relay falls silent for its restart time, then sends its start-up lines); "errors" lists the
// system errors the relay has logged, one a line, and "cse" clears them; "s FormatDeviceB=8" and
// "=9" format the E2PROM of the CPU card and of the transformer card, and tell when it is done.

#include "commands/CommandTable.h"

namespace sim {

void RegisterDeviceCommands(CCommandTable& table);

} // namespace sim
