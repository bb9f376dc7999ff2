#pragma once
// "sm <name>[<first>]=v1;v2;...": several elements of one item in one line. The relay answers
// with the number of values it wrote; a line with a value it refuses changes nothing.

#include "commands/CommandTable.h"

namespace sim {

void RegisterMultiSetCommand(CCommandTable& table);

} // namespace sim
