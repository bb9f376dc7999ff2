#pragma once
// The relay's memory and restart commands: "dump bytes <address> <count>" (answered
// "AAAAAA: hh hh ..."), "mem [<space>:]<address> hh hh ..." (taken without a word) and "reset"
// (the relay falls silent for its restart time, then sends its start-up lines).

#include "commands/CommandTable.h"

namespace sim {

void RegisterDeviceCommands(CCommandTable& table);

} // namespace sim
