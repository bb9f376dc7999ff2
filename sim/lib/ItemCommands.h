#pragma once
// The relay's item and identity commands: "g" (get), "s" (set), "?" (describe) and "v" (identify).

#include "CommandTable.h"

namespace sim {

void RegisterItemCommands(CCommandTable& table);

} // namespace sim
