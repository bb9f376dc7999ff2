#pragma once
// The "s" of the command items that take a list item's lines one at a time
// (device/SimLineCommand.h). Registered after the item commands, whose "s" it passes every other
// item on to.

#include "commands/CommandTable.h"

namespace sim {

void RegisterLineCommands(CCommandTable& table);

} // namespace sim
