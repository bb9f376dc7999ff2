#pragma once
// The relay's access control: the "login" dialogue (it asks "User:", "Password:" and
// "Application:", echoing each answer, and ends with "OK" when the password is one it knows) and
// passwords set to its password items. Either sets the level item to the choice the password
// grants. Registered after the item commands, whose "s" it wraps.

#include "commands/CommandTable.h"

#include <string>

namespace sim {

void RegisterAccessCommands(CCommandTable& table);

// Sets the level item to the choice `password` grants (the first for one the relay does not know).
void GrantLevel(CSimDevice& device, const std::string& password);
// Back to the first choice, as after a restart.
void DropLevel(CSimDevice& device);

} // namespace sim
