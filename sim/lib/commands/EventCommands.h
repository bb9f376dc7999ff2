#pragma once
// The event queue's commands (device/SimEventBuffer.h): "g" of its count and text items, and "?"
// of an event code ("? E<code>"). Registered after the item commands, whose commands it passes
// on; a relay without an event queue answers as before.

#include "commands/CommandTable.h"

namespace sim {

void RegisterEventCommands(CCommandTable& table);

} // namespace sim
