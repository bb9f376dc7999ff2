#pragma once
// A set by choice number: "s <name>=#<n>" gives an ENUM or SET item its n-th choice (from 0), as
// the relay's basic options are written. Registered after the item commands, whose "s" it wraps;
// any other value goes on to them.

#include "commands/CommandTable.h"

namespace sim {

void RegisterChoiceSetCommand(CCommandTable& table);

} // namespace sim
