#pragma once
// The relay's group commands: "? <group>" describes a group of its menu, "g <group>[1]" gives its
// item table and "g <group>[2]" the values of all its items. They stand in front of the item
// commands, which answer every name that is no group.

#include "commands/CommandTable.h"

#include <string>
#include <vector>

namespace sim {

class CSimDevice;
class CSimGroup;

// Replaces "?" and "g" by handlers that answer groups and leave the rest to the ones registered.
void RegisterGroupCommands(CCommandTable& table);

// The lines of the replies, as the relay sends them.
std::vector<std::string> GroupDescription(CSimGroup& group);
std::vector<std::string> GroupItemTable(const CSimDevice& device, const CSimGroup& group);
std::vector<std::string> GroupValues(const CSimDevice& device, const CSimGroup& group);

} // namespace sim
