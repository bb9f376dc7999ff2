#pragma once
// The relay's signal player on the command line: "s AllocateADCPlayerBuffers[s]=m" answers with
// the slot's channel descriptors, the other player items ("ClearADCPlayerBuffers[s]",
// "StartADCPlayer[s]", "StartADCPlayer", "ClearADCPlayerSequence", "AddADCPlayerSequence[s]",
// "ADCPlayerRepeat") are logged, and a "mem" write into a player buffer is checked (CSimPlayer)
// before it reaches the memory. Registered after the memory and access commands, whose handlers
// it wraps.

#include "commands/CommandTable.h"

namespace sim {

void RegisterPlayerCommands(CCommandTable& table);

} // namespace sim
