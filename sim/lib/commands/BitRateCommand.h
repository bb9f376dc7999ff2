#pragma once
// The relay's own port rate: a value set to its "LocalPortBitRate" item that the item's choices
// list is taken, answered at the old rate, and then the relay's line runs at the new one. Other
// values are refused. Registered after the commands whose "s" it wraps.

#include "commands/CommandTable.h"

namespace sim {

inline constexpr std::string_view kLocalPortBitRateItem = "LocalPortBitRate";

void RegisterBitRateCommand(CCommandTable& table);

} // namespace sim
