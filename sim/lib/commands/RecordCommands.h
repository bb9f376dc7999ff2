#pragma once
// The relay's disturbance recorder on the command line: "g <list>[2]" lists the records newest
// first, "g <info>[n]" sends record n's info reply and "g <data>[n]" its sample lines (n = 0 the
// oldest), its last sample line followed by the prompt's "> " alone; "s <clear oldest>=#1", "s <clear all>=#1" and "s RecManualTrig=#1" change the store.
// The item names are the recorder's (CSimRecorder); other commands pass on to the handlers that
// were there before. Over SPA-bus the same answers go into the text channel.

#include "commands/CommandTable.h"

namespace sim {

void RegisterRecordCommands(CCommandTable& table);

} // namespace sim
