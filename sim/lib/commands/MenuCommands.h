#pragma once
// The relay's menu: "g MenuRoot" and its fast ("[1]") and folder ("[3]") forms list the groups of
// the menu one a line. It stands in front of the other "g" handlers.

#include "commands/CommandTable.h"

#include <string>
#include <vector>

namespace sim {

class CSimDevice;

void RegisterMenuCommands(CCommandTable& table);

// The lines of the menu as the relay sends them for the form "", "[1]" or "[3]"; counts the
// answer for the menu's faults.
std::vector<std::string> MenuLines(CSimDevice& device, const std::string& form);

} // namespace sim
